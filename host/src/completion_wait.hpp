// How the host waits for the bridge to finish a block (internal). It spins
// for ~20 us with the CPU's pause hint: a light plug-in under Wine answers
// within that, and catching it without a context switch gives the lowest
// round trip. Then it sleeps on the response region's completion serial,
// which the bridge increments and futex-wakes after every finished block (and
// after a crash), so a heavy plug-in costs the host no CPU while it works and
// the call returns one wake-up after the block is done. No sleep is longer
// than a slice, so a peer that does not signal is still served, and a fault,
// the bridge's exit (which also bumps the serial) or the timeout is noticed.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

#include <ostrevane/protocol/response.hpp>

namespace ostrevane::detail {

enum class WaitOutcome { done, stopped, timedOut };

inline constexpr auto kCompletionSpin = std::chrono::microseconds(20);
inline constexpr auto kCompletionSlice = std::chrono::milliseconds(1);

void cpuRelax() noexcept;
// A shared futex wait while *word == seen, for at most `limit`.
void sleepWhileUnchanged(std::uint32_t* word, std::uint32_t seen, std::chrono::nanoseconds limit) noexcept;

// Waits until done() holds (done), stop() holds (stopped) or `timeout` has
// passed (timedOut). Allocates nothing and takes no lock.
template <typename Done, typename Stop>
WaitOutcome waitForCompletion(protocol::ResponseRegion& region, std::chrono::nanoseconds timeout, Done done,
                              Stop stop) noexcept {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::atomic_ref<std::uint32_t> serial(region.completionSerial);
    std::atomic_ref<std::uint32_t> waiters(region.completionWaiters);
    for (;;) {
        // The serial is read before the condition: a completion after this
        // read changes it, and the futex wait then returns at once.
        const std::uint32_t seen = serial.load(std::memory_order_acquire);
        if (done()) return WaitOutcome::done;
        if (stop()) return WaitOutcome::stopped;
        const auto waited = Clock::now() - start;
        if (waited >= timeout) return WaitOutcome::timedOut;
        if (waited < kCompletionSpin) {
            for (int i = 0; i < 32; ++i) cpuRelax();
            continue;
        }
        // Registered before the last look, so the bridge's increment (a
        // locked add, then its load of the count) cannot miss us.
        waiters.fetch_add(1, std::memory_order_seq_cst);
        if (!done() && !stop())
            sleepWhileUnchanged(&region.completionSerial, seen,
                                std::min<std::chrono::nanoseconds>(kCompletionSlice, timeout - waited));
        waiters.fetch_sub(1, std::memory_order_seq_cst);
    }
}

}  // namespace ostrevane::detail
