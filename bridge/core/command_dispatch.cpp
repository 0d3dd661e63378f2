#include "core/command_dispatch.hpp"

#include "core/log.hpp"
#include "core/state_commands.hpp"

namespace ostrevane {
namespace {

std::string idTag(const char* word, unsigned id) {
    return std::string(word) + " id=" + std::to_string(id);
}

bool present(const InstanceTable& table, unsigned id) {
    const auto entry = table.find(id);
    return entry != table.end() && entry->second;
}

void show(InstanceTable& table, unsigned id) {
    // Editors cannot be opened by this build yet.
    logLine(idTag("SHOW", id) + (present(table, id) ? " failed" : " no such instance"));
}

}  // namespace

void dispatchCommand(const Command& command, const std::string& line, InstanceTable& table) {
    if (command.malformed) {
        logLine(std::string(commandWord(command.kind)) + " malformed: " + line);
        return;
    }
    const unsigned id = command.id;
    switch (command.kind) {
    case CommandKind::load:
        loadInstance(table, id, command.sampleRate, command.maxBlock, command.path);
        break;
    case CommandKind::show:
        show(table, id);
        break;
    case CommandKind::embedded:
        logLine(idTag("EMBEDDED", id));
        break;
    case CommandKind::hide:
        logLine(idTag("HIDE", id));
        break;
    case CommandKind::unload:
        table.erase(id);
        logLine(idTag("UNLOAD", id));
        break;
    case CommandKind::setRate:
        handleSetRate(table, id, command.hz);
        break;
    case CommandKind::saveState:
        handleSaveState(table, id);
        break;
    case CommandKind::loadState:
        handleLoadState(table, id);
        break;
    case CommandKind::paramInfo:
        handleParamInfo(table, id);
        break;
    }
}

}  // namespace ostrevane
