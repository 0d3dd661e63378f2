#include "completion_wait.hpp"

#include <sched.h>
#include <time.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>

namespace ostrevane::detail {

namespace {

void cpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

}  // namespace

std::chrono::steady_clock::duration Backoff::pause() noexcept {
    using namespace std::chrono;
    const auto waited = steady_clock::now() - start_;
    if (waited < microseconds(20)) {
        for (int i = 0; i < 32; ++i) cpuRelax();
    } else if (waited < microseconds(200)) {
        ::sched_yield();
    } else {
        const timespec ts{0, static_cast<long>(duration_cast<nanoseconds>(sleep_).count())};
        ::nanosleep(&ts, nullptr);
        sleep_ = std::min<microseconds>(sleep_ * 2, milliseconds(1));
    }
    return waited;
}

}  // namespace ostrevane::detail
