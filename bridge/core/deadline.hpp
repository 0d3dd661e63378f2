// GetTickCount deadlines, compared by the sign of their 32-bit difference so
// that the wrap of the tick counter (every 49.7 days) does no harm.
#pragma once

#include <cstdint>

namespace ostrevane {

constexpr bool deadlineReached(std::uint32_t now, std::uint32_t deadline) {
    return static_cast<std::int32_t>(now - deadline) >= 0;
}

// Milliseconds from now to the deadline; 0 when it has come.
constexpr std::uint32_t millisecondsUntil(std::uint32_t deadline, std::uint32_t now) {
    const std::int32_t remaining = static_cast<std::int32_t>(deadline - now);
    return remaining > 0 ? static_cast<std::uint32_t>(remaining) : 0;
}

}  // namespace ostrevane
