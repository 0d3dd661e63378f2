// LOAD: a new instance in the table, its plug-in loaded and its audio thread
// started. Command thread.
#pragma once

#include <string>

#include "transport/instance_runtime.hpp"

namespace ostrevane {

// Replaces any instance with this id. Path in UTF-8; the outcome is in the
// table, the log and the shared block's `state`.
void loadInstance(InstanceTable& table, SpareAudioThread& spare, unsigned id, unsigned sampleRate, unsigned maxBlock,
                  const std::string& path);

}  // namespace ostrevane
