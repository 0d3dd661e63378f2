// The summary line is how a user checks a render at a glance: its levels must
// be right per channel and silence must not print nonsense.
#include "signal_stats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ostrevane::cli;

TEST(CliSignalStats, PeakAndRmsPerChannelAcrossBlocks) {
    // Channel 1: full-scale square wave (rms 1); channel 2: a half-scale sine
    // over whole periods (rms 0.5/sqrt 2), fed in three uneven blocks.
    const std::size_t frames = 4800;
    std::vector<float> interleaved(frames * 2);
    for (std::size_t f = 0; f < frames; ++f) {
        interleaved[2 * f] = (f / 24) % 2 ? -1.0f : 1.0f;
        interleaved[2 * f + 1] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * static_cast<double>(f) / 48.0));
    }
    SignalStats stats(2);
    stats.add(interleaved.data(), 1000);
    stats.add(interleaved.data() + 2000, 1);
    stats.add(interleaved.data() + 2002, frames - 1001);
    auto levels = stats.levels();
    EXPECT_EQ(stats.frames(), 4800);
    EXPECT_DOUBLE_EQ(levels[0].peak, 1.0);
    EXPECT_NEAR(levels[0].rms, 1.0, 1e-12);
    EXPECT_NEAR(levels[1].peak, 0.5, 1e-6);
    EXPECT_NEAR(levels[1].rms, 0.5 / std::sqrt(2.0), 1e-6);
    EXPECT_EQ(formatDbfs(levels[1].rms), "-9.0");
}

TEST(CliSignalStats, SilenceAndNothingAtAll) {
    SignalStats none(2);
    EXPECT_EQ(none.levels()[0].rms, 0.0);  // no division by zero frames
    EXPECT_EQ(formatDbfs(0.0), "-inf");
    EXPECT_EQ(formatDbfs(1.0), "0.0");
    EXPECT_EQ(formatDbfs(0.5), "-6.0");
}

TEST(CliSignalStats, SummaryLineCarriesFramesLevelsAndSpeed) {
    RenderSummary summary{96000, 48000.0, {{1.0, 0.5}, {0.0, 0.0}}, 0.5};
    EXPECT_DOUBLE_EQ(realTimeFactor(summary), 4.0);
    EXPECT_EQ(summaryLine(summary),
              "96000 frames (2.000 s at 48000 Hz); ch1 peak 0.0 dBFS rms -6.0 dBFS; "
              "ch2 peak -inf dBFS rms -inf dBFS; 4.0x real time");
}
