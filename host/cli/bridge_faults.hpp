// What the bridge's log says about a failure, in words for the user: the fault
// description of a crash, or the loader's reason for refusing a file. Pure
// logic over the log's messages (prefix already removed).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrevane::cli {

// The description after "LOAD id=<id> FAULTED ".
std::optional<std::string> loadFaultOf(const std::vector<std::string>& messages, std::uint32_t id);

// The description after "process fault: " (the last one).
std::optional<std::string> processFaultOf(const std::vector<std::string>& messages);

// The description after "<COMMAND> id=<id> FAULTED ", e.g. for LOADSTATE.
std::optional<std::string> commandFaultOf(const std::vector<std::string>& messages, const std::string& command,
                                          std::uint32_t id);

// The last line a loader wrote ("load: ", "vst3 load: ", "clap load: ") that
// says why a load failed, e.g. "load: no VSTPluginMain/main export".
std::optional<std::string> loadFailureOf(const std::vector<std::string>& messages);

}  // namespace ostrevane::cli
