// The start of a plug-in library as the tool reads it to pick a bridge.
#include "fuzz_input.hpp"
#include "plugin_binary.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto image = ostrevane::cli::readPeImage({data, size});
    if (image) ostrevane::cli::architectureOf(image->machine);
    return 0;
}
