// Latency compensation must line the output up with the input by the latency
// in force for each block, also when a plug-in changes it while rendering.
#include "latency_alignment.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace ostrevane::cli;

namespace {

// Renders `total` frames in blocks of `block` with the latency `latencyAt`
// gives for each block's start; returns, for every output frame, the render
// frame it came from (-1 for silence).
template <class LatencyAt>
std::vector<std::int64_t> renderMap(std::int64_t content, bool compensate, std::uint32_t block, LatencyAt latencyAt) {
    LatencyAlignment alignment(content, compensate);
    std::vector<std::int64_t> out;
    for (std::int64_t pos = 0; !alignment.done(); pos += block) {
        BlockPlacement p = alignment.place(pos, block, latencyAt(pos));
        out.insert(out.end(), static_cast<std::size_t>(p.silenceBefore), -1);
        for (std::size_t i = 0; i < p.keep; ++i) out.push_back(pos + static_cast<std::int64_t>(p.skip + i));
        if (pos > content * 4 + 100000) break;  // never loop for ever in a failing test
    }
    return out;
}

}  // namespace

TEST(CliLatencyAlignment, ConstantLatencyIsDroppedFromTheStart) {
    auto map = renderMap(1000, true, 300, [](std::int64_t) { return 64; });
    ASSERT_EQ(map.size(), 1000u);
    for (std::int64_t f = 0; f < 1000; ++f) ASSERT_EQ(map[f], f + 64) << f;
}

TEST(CliLatencyAlignment, WithoutCompensationBlocksStayWhereTheyWereRendered) {
    auto map = renderMap(1000, false, 300, [](std::int64_t) { return 64; });
    ASSERT_EQ(map.size(), 1000u);
    for (std::int64_t f = 0; f < 1000; ++f) ASSERT_EQ(map[f], f) << f;
}

TEST(CliLatencyAlignment, ALaterChangeIsFollowedFromItsBlockOn) {
    // 100 until frame 600, then 250: the overlap is dropped, so every output
    // frame still holds the render frame latency-in-force later.
    auto grows = renderMap(2000, true, 200, [](std::int64_t pos) { return pos < 600 ? 100 : 250; });
    ASSERT_EQ(grows.size(), 2000u);
    for (std::int64_t f = 0; f < 2000; ++f) ASSERT_EQ(grows[f], f + (f + 250 < 600 + 150 ? 100 : 250)) << f;

    // 250, then 100 from frame 600: the gap is silence, then it lines up again.
    auto shrinks = renderMap(2000, true, 200, [](std::int64_t pos) { return pos < 600 ? 250 : 100; });
    ASSERT_EQ(shrinks.size(), 2000u);
    for (std::int64_t f = 0; f < 350; ++f) ASSERT_EQ(shrinks[f], f + 250) << f;
    for (std::int64_t f = 350; f < 500; ++f) ASSERT_EQ(shrinks[f], -1) << f;
    for (std::int64_t f = 500; f < 2000; ++f) ASSERT_EQ(shrinks[f], f + 100) << f;
}

TEST(CliLatencyAlignment, NegativeLatencyAndEmptyOutput) {
    auto map = renderMap(10, true, 4, [](std::int64_t) { return -5; });
    ASSERT_EQ(map.size(), 10u);
    EXPECT_EQ(map[9], 9);
    EXPECT_TRUE(LatencyAlignment(0, true).done());
}
