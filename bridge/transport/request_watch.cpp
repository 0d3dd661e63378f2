#include "transport/request_watch.hpp"

#include <atomic>

#include "transport/cycle_clock.hpp"

namespace ostrevane {
namespace {

// Back to back, the host answers within a few microseconds; a gap under this
// is taken for one, and watching longer than the window would only burn CPU.
constexpr std::int64_t kShortGapMicroseconds = 100;
constexpr std::int64_t kWatchMicroseconds = 50;
constexpr int kPausesPerClockRead = 16;
constexpr unsigned kFirstBackOffGaps = 64;
constexpr unsigned kLongestBackOffGaps = 8192;

}  // namespace

// Were only 1 taken, a host that wrote anything else would leave a word that
// ends every futex wait at once and is never cleared: the thread would spin
// at realtime priority.
bool takeRequest(std::uint32_t& word) noexcept {
    std::atomic_ref<std::uint32_t> request(word);
    return request.load(std::memory_order_relaxed) != 0 && request.exchange(0) != 0;
}

RequestWatch::RequestWatch() : ticksPerMicrosecond_(cyclesPerMicrosecond()), backOff_(kFirstBackOffGaps) {}

void RequestWatch::burstDone() noexcept { burstEnd_ = cycleCount(); }

bool RequestWatch::watch(std::uint32_t& word) noexcept {
    if (gapsBeforeWatching_ > 0) {
        --gapsBeforeWatching_;
        return false;
    }
    if (!lastGapShort_) return false;
    const std::int64_t until = burstEnd_ + kWatchMicroseconds * ticksPerMicrosecond_;
    do {
        for (int i = 0; i < kPausesPerClockRead; ++i) {
            if (takeRequest(word)) {
                backOff_ = kFirstBackOffGaps;
                return true;
            }
            __builtin_ia32_pause();
        }
    } while (cycleCount() < until);
    gapsBeforeWatching_ = backOff_;
    backOff_ = backOff_ < kLongestBackOffGaps ? 2 * backOff_ : kLongestBackOffGaps;
    return false;
}

void RequestWatch::waitEnded(bool requested) noexcept {
    lastGapShort_ = requested && cycleCount() - burstEnd_ < kShortGapMicroseconds * ticksPerMicrosecond_;
}

}  // namespace ostrevane
