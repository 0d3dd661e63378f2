#include "completion_wait.hpp"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace ostrevane::detail {

void cpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

void sleepWhileUnchanged(std::uint32_t* word, std::uint32_t seen, std::chrono::nanoseconds limit) noexcept {
    const auto ns = limit.count();
    const timespec relative{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    ::syscall(SYS_futex, word, FUTEX_WAIT, seen, &relative, nullptr, 0);  // shared, not _PRIVATE
}

}  // namespace ostrevane::detail
