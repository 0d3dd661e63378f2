/*
 * Checks deadline arithmetic on 32-bit tick values, where the distance between now and the
 * deadline decides, not which number is larger.
 */
#include <doctest.h>

#include "core/deadline.hpp"

using namespace ostrevane;

TEST_CASE("deadlines survive the wrap of the tick counter") {
    const std::uint32_t beforeWrap = 0xFFFFFFF0u;
    // The start is 16 ticks short of the wrap, so 48 more gives 0x20; 0x1F is then one tick early
    // and 0x25 five ticks late.
    const std::uint32_t deadline = beforeWrap + 48;  // wraps to 0x20

    CHECK_FALSE(deadlineReached(beforeWrap, deadline));  // a plain >= would say yes
    CHECK(millisecondsUntil(deadline, beforeWrap) == 48);
    CHECK_FALSE(deadlineReached(0x1F, deadline));
    CHECK(millisecondsUntil(deadline, 0x1F) == 1);
    CHECK(deadlineReached(0x20, deadline));
    CHECK(deadlineReached(0x25, deadline));
    CHECK(millisecondsUntil(deadline, 0x25) == 0);  // overdue: wait 0, never a huge value
}

TEST_CASE("a deadline set to now has come") {
    CHECK(deadlineReached(1000, 1000));
    CHECK(millisecondsUntil(1000, 1000) == 0);
    CHECK_FALSE(deadlineReached(1000, 1016));
    CHECK(millisecondsUntil(1016, 1000) == 16);
}
