// The opt-in completion signal in the response region: a host that asked for
// it sleeps on a serial there instead of polling `completed`.
// Audio thread.
#pragma once

namespace ostrevane {

// After a `completed` store, or after a crash has set `state` 2: increments
// the serial and wakes a sleeping host, if the host asked for the signal.
void signalCompletion(void* responseRegion) noexcept;

}  // namespace ostrevane
