// A VST2 parameter-list state ("OPF0") as a host hands it to LOADSTATE.
#include <vector>

#include "fuzz_input.hpp"
#include "vst2/parameter_list_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto list = ostrevane::readParameterList(data, size);
    if (!list) return 0;
    fuzz::check(list->values + 4 * static_cast<std::size_t>(list->count) <= data + size);
    std::vector<std::uint8_t> again;
    fuzz::check(ostrevane::startParameterList(again, list->count));
    for (std::uint32_t i = 0; i < list->count; ++i) ostrevane::putParameterValue(again, i, list->at(i));
    fuzz::check(again.size() <= size && std::memcmp(again.data(), data, again.size()) == 0);
    return 0;
}
