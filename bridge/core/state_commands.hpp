// SETRATE, SAVESTATE, LOADSTATE and PARAMINFO: each publishes its status in
// the instance's shared block (status first, then the serial). Command thread.
#pragma once

#include "transport/instance_runtime.hpp"

namespace ostrevane {

void handleSetRate(InstanceTable& table, unsigned id, double hz);
void handleSaveState(InstanceTable& table, unsigned id);
void handleLoadState(InstanceTable& table, unsigned id);
void handleParamInfo(InstanceTable& table, unsigned id);

}  // namespace ostrevane
