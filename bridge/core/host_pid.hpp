// The host's Linux process id from --host-pid, stored once by main before the
// command loop starts and read afterwards from any thread.
#pragma once

#include <cstdint>

namespace ostrevane {

void setHostPid(std::uint32_t pid);
std::uint32_t hostPid();

}  // namespace ostrevane
