// A Standard MIDI File handed to `ostrevane render --midi`.
#include <cmath>

#include "cli_error.hpp"
#include "fuzz_input.hpp"
#include "midi_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto contents = ostrevane::cli::parseMidiFile({data, size}, "fuzz.mid");
        double last = 0.0;
        for (const auto& event : contents.events) {
            fuzz::check(std::isfinite(event.seconds) && event.seconds >= last);
            last = event.seconds;
        }
        fuzz::check(std::isfinite(contents.lengthSeconds));
    } catch (const ostrevane::cli::CliError&) {
    }
    return 0;
}
