// Run mode: the command loop that serves the host until it goes away. Runs on
// the process's first thread (the command thread), which also owns every
// editor window.
#pragma once

#include "core/bridge_args.hpp"

namespace ostrevane {

// 0 after the host went away, 10 when the command channel cannot be opened.
int run(const BridgeArgs& args);

}  // namespace ostrevane
