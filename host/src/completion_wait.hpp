// How the host waits for the bridge to finish a block (internal). It spins
// for ~20 us with the CPU's pause hint: a light plug-in under Wine answers
// within that, and catching it without a context switch gives the lowest
// round trip. Then it sleeps on the response region's completion serial,
// which the bridge increments and futex-wakes after every finished block (and
// after a crash). A wake-up costs tens of microseconds on a busy or virtual
// machine, so the waiter also learns how long the instance's blocks take and
// sleeps only until shortly before the expected end, then spins through it:
// a heavy plug-in costs the host a few percent of its core, and the call
// returns within microseconds of the block's end. No sleep is longer than a
// slice, so a peer that does not signal is still served, and a fault, the
// bridge's exit (which also bumps the serial) or the timeout is noticed.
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
// Woken this long before the expected end; spinning lasts until this long after it.
inline constexpr auto kWakeBeforeExpected = std::chrono::microseconds(60);
inline constexpr auto kSpinAfterExpected = std::chrono::microseconds(50);

// How long one instance's recent waits lasted (audio thread only).
class ServiceTime {
public:
    std::chrono::nanoseconds expected() const noexcept { return expected_; }
    // A smoothed mean, with single outliers damped.
    void learn(std::chrono::nanoseconds took) noexcept {
        if (expected_.count() == 0) {
            expected_ = took;
            return;
        }
        took = std::min(took, 2 * expected_);
        expected_ += (took - expected_) / 8;
    }

private:
    std::chrono::nanoseconds expected_{0};
};

void cpuRelax() noexcept;
// A shared futex wait while *word == seen, for at most `limit`.
void sleepWhileUnchanged(std::uint32_t* word, std::uint32_t seen, std::chrono::nanoseconds limit) noexcept;

// Waits until done() holds (done), stop() holds (stopped) or `timeout` has
// passed (timedOut). Allocates nothing and takes no lock.
template <typename Done, typename Stop>
WaitOutcome waitForCompletion(protocol::ResponseRegion& region, std::chrono::nanoseconds timeout,
                              ServiceTime& serviceTime, Done done, Stop stop) noexcept {
    using Clock = std::chrono::steady_clock;
    using std::chrono::nanoseconds;
    const auto start = Clock::now();
    const nanoseconds expected = serviceTime.expected();
    const nanoseconds wakeAt = expected > kCompletionSpin + kWakeBeforeExpected ? expected - kWakeBeforeExpected
                                                                                 : nanoseconds(0);
    const nanoseconds spinUntil = expected.count() > 0 ? expected + kSpinAfterExpected : nanoseconds(0);
    std::atomic_ref<std::uint32_t> serial(region.completionSerial);
    std::atomic_ref<std::uint32_t> waiters(region.completionWaiters);
    for (bool first = true;; first = false) {
        // The serial is read before the condition: a completion after this
        // read changes it, and the futex wait then returns at once.
        const std::uint32_t seen = serial.load(std::memory_order_acquire);
        const nanoseconds waited = Clock::now() - start;
        if (done()) {
            // Done at the first look (a free slot, a block long finished) says
            // nothing of how long blocks take.
            if (!first) serviceTime.learn(waited);
            return WaitOutcome::done;
        }
        if (stop()) return WaitOutcome::stopped;
        if (waited >= timeout) return WaitOutcome::timedOut;
        if (waited < kCompletionSpin || (waited >= wakeAt && waited < spinUntil)) {
            for (int i = 0; i < 32; ++i) cpuRelax();
            continue;
        }
        const nanoseconds sleep = std::min<nanoseconds>(waited < wakeAt ? wakeAt - waited : kCompletionSlice,
                                                        timeout - waited);
        // Registered before the last look, so the bridge's increment (a
        // locked add, then its load of the count) cannot miss us.
        waiters.fetch_add(1, std::memory_order_seq_cst);
        if (!done() && !stop()) sleepWhileUnchanged(&region.completionSerial, seen, sleep);
        waiters.fetch_sub(1, std::memory_order_seq_cst);
    }
}

}  // namespace ostrevane::detail
