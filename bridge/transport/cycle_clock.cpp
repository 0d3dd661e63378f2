/*
 * Calibrates the time-stamp counter by spinning on the performance counter, then keeps the ratio
 * in a function-local static, so threads that call first at the same moment wait for one
 * measurement.
 */
#include "transport/cycle_clock.hpp"

#include <windows.h>

namespace ostrevane {
namespace {

constexpr LONGLONG kCalibrationMicroseconds = 2000;

std::int64_t measureCyclesPerMicrosecond() noexcept {
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    LARGE_INTEGER now;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) return 1;
    QueryPerformanceCounter(&start);
    const std::int64_t firstCycle = cycleCount();
    const LONGLONG span = frequency.QuadPart * kCalibrationMicroseconds / 1000000;
    do QueryPerformanceCounter(&now);
    while (now.QuadPart - start.QuadPart < span);
    const std::int64_t cycles = cycleCount() - firstCycle;
    const LONGLONG micros = (now.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart;
    // Whole steps only: 6,000,000 cycles in 2000 microseconds give 3000. The fallback of 1 keeps
    // the ratio positive for callers that multiply by it.
    return cycles > micros && micros > 0 ? cycles / micros : 1;
}

}  // namespace

std::int64_t cyclesPerMicrosecond() noexcept {
    static const std::int64_t perMicrosecond = measureCyclesPerMicrosecond();
    return perMicrosecond;
}

}  // namespace ostrevane
