// Following an LV2 host's transport between its time:Position objects, in the
// bridge's quarter notes.
#include <gtest/gtest.h>

#include <position_follower.hpp>

using namespace ostrevane::wrapping;

namespace {

constexpr double kRate = 48000.0;

// Bar 2 (counted from 0), beat 1.5 of a 3/4 bar at 90 beats per minute,
// playing from frame 96000.
PositionUpdate playingInThreeFour() {
    PositionUpdate u;
    u.speed = 1.0;
    u.frame = 96000.0;
    u.beatsPerMinute = 90.0;
    u.bar = 2.0;
    u.barBeat = 1.5;
    u.beatsPerBar = 3.0;
    u.beatUnit = 4.0;
    return u;
}

}  // namespace

TEST(Lv2Position, NothingGivenIsAStoppedTransportWithoutMusicalPosition) {
    const PositionFollower follower(kRate);
    const auto t = follower.at(0);
    EXPECT_FALSE(t.playing);
    EXPECT_EQ(t.samplePosition, 0.0);
    EXPECT_LE(t.tempo, 0.0);
    EXPECT_LT(t.ppqPosition, 0.0);
    EXPECT_EQ(follower.timeSigNumerator(), 4);
    EXPECT_EQ(follower.timeSigDenominator(), 4);
}

TEST(Lv2Position, PlayingMovesOnWithTheAudioUntilTheNextPosition) {
    PositionFollower follower(kRate);
    follower.update(playingInThreeFour());
    auto t = follower.at(0);
    EXPECT_TRUE(t.playing);
    EXPECT_EQ(t.samplePosition, 96000.0);
    EXPECT_DOUBLE_EQ(t.tempo, 90.0);
    EXPECT_DOUBLE_EQ(t.ppqPosition, 7.5);
    EXPECT_DOUBLE_EQ(t.barStartPosition, 6.0);
    EXPECT_EQ(follower.timeSigNumerator(), 3);

    // Half a second on (0.75 beats at 90 per minute), within a block and
    // after it; the bar start moves on with the bar line.
    EXPECT_DOUBLE_EQ(follower.at(24000).ppqPosition, 8.25);
    EXPECT_DOUBLE_EQ(follower.at(24000).barStartPosition, 6.0);
    follower.advance(48000);
    t = follower.at(0);
    EXPECT_EQ(t.samplePosition, 144000.0);
    EXPECT_DOUBLE_EQ(t.ppqPosition, 9.0);
    EXPECT_DOUBLE_EQ(t.barStartPosition, 9.0);

    // Stopping keeps the place; a position without bar fields keeps the beats.
    PositionUpdate stop;
    stop.speed = 0.0;
    follower.update(stop);
    follower.advance(4800);
    t = follower.at(100);
    EXPECT_FALSE(t.playing);
    EXPECT_EQ(t.samplePosition, 144000.0);
    EXPECT_DOUBLE_EQ(t.ppqPosition, 9.0);
}

TEST(Lv2Position, BeatsOfOtherUnitsBecomeQuarterNotes) {
    // 6/8 at 120 eighth notes a minute: 60 quarter notes a minute.
    PositionFollower follower(kRate);
    PositionUpdate u;
    u.speed = 1.0;
    u.beatsPerMinute = 120.0;
    u.beatsPerBar = 6.0;
    u.beatUnit = 8.0;
    u.beat = 9.0;  // absolute: bar 1, eighth 3
    follower.update(u);
    const auto t = follower.at(0);
    EXPECT_DOUBLE_EQ(t.tempo, 60.0);
    EXPECT_DOUBLE_EQ(t.ppqPosition, 4.5);
    EXPECT_DOUBLE_EQ(t.barStartPosition, 3.0);
    EXPECT_EQ(follower.timeSigDenominator(), 8);
    EXPECT_DOUBLE_EQ(follower.at(48000).ppqPosition, 5.5);
}

TEST(Lv2Position, NonsenseSignaturesAndTemposKeepTheLastGoodOnes) {
    PositionFollower follower(kRate);
    follower.update(playingInThreeFour());
    PositionUpdate bad;
    bad.beatsPerMinute = -5.0;
    bad.beatsPerBar = 0.0;
    bad.beatUnit = 0.0;
    follower.update(bad);
    const auto t = follower.at(0);
    EXPECT_DOUBLE_EQ(t.tempo, 90.0);
    EXPECT_EQ(follower.timeSigNumerator(), 3);
    EXPECT_EQ(follower.timeSigDenominator(), 4);
    EXPECT_DOUBLE_EQ(t.ppqPosition, 7.5);
}
