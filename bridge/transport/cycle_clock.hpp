// A clock for the audio thread's own timing: the processor's time-stamp
// counter. Wine's performance counter is a call into its Unix side that saves
// the whole register state (about half a microsecond here), too dear twice a
// block. Good for gaps of tens of microseconds, not for calendars.
#pragma once

#include <x86intrin.h>

#include <cstdint>

namespace ostrevane {

inline std::int64_t cycleCount() noexcept { return static_cast<std::int64_t>(__rdtsc()); }

// Counter steps per microsecond, measured once per process against the
// performance counter (2 ms of the first caller's time). Any thread.
std::int64_t cyclesPerMicrosecond() noexcept;

}  // namespace ostrevane
