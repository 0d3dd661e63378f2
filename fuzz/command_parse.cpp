// One command line of the channel, as the bridge parses it.
#include <string>

#include "core/command.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const auto command = ostrevane::parseCommand(line);
    if (!command) return 0;
    const std::string word = ostrevane::commandWord(command->kind);
    fuzz::check(line.compare(0, word.size() + 1, word + " ") == 0);
    if (!command->malformed && command->kind == ostrevane::CommandKind::load) {
        fuzz::check(command->sampleRate != 0 && command->maxBlock != 0);
        fuzz::check(command->path.size() < line.size());
    }
    return 0;
}
