// The parameter list the bridge writes for PARAMINFO, as the library reads it.
#include <string_view>

#include <ostrevane/errors.hpp>
#include <ostrevane/parameters.hpp>

#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto parameters = ostrevane::parseParameterList(text);
        std::size_t lines = 0;
        for (const char c : text) lines += c == '\n';
        fuzz::check(parameters.size() <= lines + 1);
    } catch (const ostrevane::Error&) {
    }
    return 0;
}
