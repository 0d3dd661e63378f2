// How the host waits for a word the bridge writes (internal). The bridge never
// wakes the host, so we poll, in three phases:
//  1. spin with the CPU's pause hint for ~20 us: a light plug-in under Wine
//     answers in tens of microseconds, and catching that without a context
//     switch gives the lowest round trip;
//  2. sched_yield for ~200 us: stays responsive yet lets another runnable
//     thread (perhaps the bridge's own audio thread, on a busy core) go first;
//  3. sleep in steps growing from 50 us to 1 ms: a slow plug-in or an idle
//     bridge costs no CPU, and 1 ms is still below one block at any usual
//     block size and rate.
#pragma once

#include <chrono>
#include <cstdint>

namespace ostrevane::detail {

class Backoff {
public:
    Backoff() noexcept : start_(std::chrono::steady_clock::now()) {}
    // One pause step; returns the time waited so far.
    std::chrono::steady_clock::duration pause() noexcept;

private:
    std::chrono::steady_clock::time_point start_;
    std::chrono::microseconds sleep_{50};
};

}  // namespace ostrevane::detail
