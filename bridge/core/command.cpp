#include "core/command.hpp"

#include <cstdio>
#include <string_view>

namespace ostrevane {
namespace {

struct WordEntry {
    CommandKind kind;
    std::string_view prefix;  // the word and its blank
};

// Tested in this order; the blank keeps "LOADSTATE " from matching "LOAD ".
constexpr WordEntry kWords[] = {
    {CommandKind::load, "LOAD "},           {CommandKind::show, "SHOW "},
    {CommandKind::embedded, "EMBEDDED "},   {CommandKind::hide, "HIDE "},
    {CommandKind::unload, "UNLOAD "},       {CommandKind::setRate, "SETRATE "},
    {CommandKind::saveState, "SAVESTATE "}, {CommandKind::loadState, "LOADSTATE "},
    {CommandKind::paramInfo, "PARAMINFO "},
};

constexpr std::uint32_t kDefaultSampleRate = 44100;
constexpr std::uint32_t kDefaultMaxBlock = 2048;

// Fills the arguments; false when the scan does not give what the word needs.
bool scanArguments(const std::string& line, Command& command) {
    const char* text = line.c_str();
    unsigned id = 0;
    switch (command.kind) {
    case CommandKind::load: {
        unsigned rate = 0;
        unsigned block = 0;
        int consumed = 0;
        if (std::sscanf(text, "LOAD %u %u %u %n", &id, &rate, &block, &consumed) != 3 || consumed < 1) {
            return false;
        }
        command.sampleRate = rate != 0 ? rate : kDefaultSampleRate;
        command.maxBlock = block != 0 ? block : kDefaultMaxBlock;
        command.path = line.substr(static_cast<std::size_t>(consumed));
        break;
    }
    case CommandKind::show: {
        unsigned long long window = 0;
        if (std::sscanf(text, "SHOW %u %llu", &id, &window) != 2) {
            return false;
        }
        command.hostWindow = window;
        break;
    }
    case CommandKind::setRate: {
        double hz = 0.0;
        if (std::sscanf(text, "SETRATE %u %lf", &id, &hz) != 2) {
            return false;
        }
        command.hz = hz;
        break;
    }
    case CommandKind::embedded:
        return std::sscanf(text, "EMBEDDED %u", &command.id) == 1;
    case CommandKind::hide:
        return std::sscanf(text, "HIDE %u", &command.id) == 1;
    case CommandKind::unload:
        return std::sscanf(text, "UNLOAD %u", &command.id) == 1;
    case CommandKind::saveState:
        return std::sscanf(text, "SAVESTATE %u", &command.id) == 1;
    case CommandKind::loadState:
        return std::sscanf(text, "LOADSTATE %u", &command.id) == 1;
    case CommandKind::paramInfo:
        return std::sscanf(text, "PARAMINFO %u", &command.id) == 1;
    }
    command.id = id;
    return true;
}

}  // namespace

const char* commandWord(CommandKind kind) {
    switch (kind) {
    case CommandKind::load: return "LOAD";
    case CommandKind::show: return "SHOW";
    case CommandKind::embedded: return "EMBEDDED";
    case CommandKind::hide: return "HIDE";
    case CommandKind::unload: return "UNLOAD";
    case CommandKind::setRate: return "SETRATE";
    case CommandKind::saveState: return "SAVESTATE";
    case CommandKind::loadState: return "LOADSTATE";
    case CommandKind::paramInfo: return "PARAMINFO";
    }
    return "";
}

std::optional<Command> parseCommand(const std::string& line) {
    if (line.size() <= 4) {
        return std::nullopt;
    }
    const std::string_view view(line);
    for (const WordEntry& word : kWords) {
        if (view.substr(0, word.prefix.size()) == word.prefix) {
            Command command;
            command.kind = word.kind;
            command.malformed = !scanArguments(line, command);
            return command;
        }
    }
    return std::nullopt;
}

}  // namespace ostrevane
