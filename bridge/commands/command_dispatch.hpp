// Executes one parsed command line against the instance table and writes its
// log lines. Command thread only.
#pragma once

#include <string>

#include "core/command.hpp"
#include "transport/instance_runtime.hpp"

namespace ostrevane {

// line is the whole command line, for the "malformed" log.
void dispatchCommand(const Command& command, const std::string& line, InstanceTable& table, SpareAudioThread& spare);

}  // namespace ostrevane
