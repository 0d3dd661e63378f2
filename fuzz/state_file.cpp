// A state file handed to `ostrevane render --state`: our header, or raw bytes.
#include <vector>

#include "cli_error.hpp"
#include "fuzz_input.hpp"
#include "state_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrevane::cli;
    try {
        const StateFileContents contents = decodeStateFile({data, size}, "fuzz.state");
        fuzz::check(contents.state.size() <= size);
        if (!contents.identity) return 0;
        // What the tool writes for that identity and state reads back the same.
        const std::vector<std::uint8_t> file = encodeStateFile(*contents.identity, contents.state);
        const StateFileContents again = decodeStateFile(file, "again.state");
        fuzz::check(again.identity && again.state == contents.state);
        fuzz::check(again.identity->kind == contents.identity->kind);
    } catch (const CliError&) {
    }
    return 0;
}
