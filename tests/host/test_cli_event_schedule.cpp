// MIDI placement for the ostrevane tool: events must land on the exact frame
// the file's time gives, in the right block, and none may be lost when a block
// is full.
#include "event_schedule.hpp"
#include "tempo_map.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace ostrevane::cli;

namespace {

struct Taken {
    std::int64_t block;
    std::uint32_t offset;
    std::uint8_t data1;
};

std::vector<Taken> walk(BlockEventCursor& cursor, std::int64_t totalFrames, std::uint32_t block) {
    std::vector<Taken> taken;
    std::vector<BlockMidiEvent> out;
    for (std::int64_t pos = 0; pos < totalFrames; pos += block) {
        auto frames = static_cast<std::uint32_t>(std::min<std::int64_t>(block, totalFrames - pos));
        cursor.take(pos, frames, out);
        for (const BlockMidiEvent& e : out) taken.push_back({pos / block, e.frameOffset, e.data1});
    }
    return taken;
}

}  // namespace

TEST(CliEventSchedule, SecondsBecomeTheNearestFrameInTimeOrder) {
    std::vector<TimedMidiEvent> events{
        {0.5, 0x90, 2, 100}, {0.0, 0x90, 1, 100}, {0.25 / 48000.0, 0x80, 3, 0}, {0.75 / 48000.0, 0x80, 4, 0},
        {0.5, 0x80, 5, 0}};
    auto placed = placeEvents(events, 48000.0);
    ASSERT_EQ(placed.size(), 5u);
    EXPECT_EQ(placed[0].frame, 0);  // note 1
    EXPECT_EQ(placed[1].frame, 0);  // 0.25 frames rounds down, keeps its place after note 1
    EXPECT_EQ(placed[1].data1, 3);
    EXPECT_EQ(placed[2].frame, 1);  // 0.75 frames rounds up
    EXPECT_EQ(placed[3].frame, 24000);
    EXPECT_EQ(placed[3].data1, 2);  // equal frames keep file order
    EXPECT_EQ(placed[4].data1, 5);
}

TEST(CliEventSchedule, EventsGoToTheBlockAndOffsetOfTheirFrame) {
    struct Case {
        std::int64_t frame;
        std::uint32_t block;
        std::int64_t expectedBlock;
        std::uint32_t expectedOffset;
    };
    const Case cases[] = {
        {0, 512, 0, 0},    {511, 512, 0, 511}, {512, 512, 1, 0},   {1000, 512, 1, 488},
        {2047, 2048, 0, 2047}, {2048, 2048, 1, 0}, {4800, 1, 4800, 0}, {9999, 100, 99, 99},
    };
    for (const Case& c : cases) {
        BlockEventCursor cursor({{c.frame, 0x90, 60, 100}}, 256);
        auto taken = walk(cursor, 10000, c.block);
        ASSERT_EQ(taken.size(), 1u) << "frame " << c.frame;
        EXPECT_EQ(taken[0].block, c.expectedBlock) << "frame " << c.frame << " block " << c.block;
        EXPECT_EQ(taken[0].offset, c.expectedOffset) << "frame " << c.frame << " block " << c.block;
    }
}

TEST(CliEventSchedule, ShortLastBlockAndEventsPastTheEnd) {
    // 1000 frames in blocks of 512: the last block has 488 frames; an event at
    // frame 999 is in it, one at 1000 is past the render and never sent.
    BlockEventCursor cursor({{999, 0x90, 1, 1}, {1000, 0x90, 2, 1}}, 256);
    auto taken = walk(cursor, 1000, 512);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].block, 1);
    EXPECT_EQ(taken[0].offset, 487u);
}

TEST(CliEventSchedule, AFullBlockMovesTheRestToTheStartOfTheNext) {
    std::vector<FramedMidiEvent> events;
    for (int i = 0; i < 300; ++i) events.push_back({100, 0x90, static_cast<std::uint8_t>(i % 128), 1});
    events.push_back({600, 0x80, 7, 0});
    BlockEventCursor cursor(events, 256);
    std::vector<BlockMidiEvent> out;
    cursor.take(0, 512, out);
    EXPECT_EQ(out.size(), 256u);
    cursor.take(512, 512, out);
    ASSERT_EQ(out.size(), 45u);
    EXPECT_EQ(out[0].frameOffset, 0u);   // deferred ones first, at the block start
    EXPECT_EQ(out[43].frameOffset, 0u);
    EXPECT_EQ(out[44].frameOffset, 88u);  // the event that was due here keeps its frame
    EXPECT_EQ(cursor.deferredCount(), 44u);
}

TEST(CliTempoMap, QuarterNotesFollowTempoChanges) {
    // 120 BPM for 2 s (4 quarters), then 60 BPM.
    TempoMap map({{0.0, 0.0, 120.0}, {2.0, 4.0, 60.0}});
    EXPECT_DOUBLE_EQ(map.ppqAt(1.0), 2.0);
    EXPECT_DOUBLE_EQ(map.ppqAt(2.0), 4.0);
    EXPECT_DOUBLE_EQ(map.ppqAt(3.0), 5.0);
    EXPECT_DOUBLE_EQ(map.bpmAt(1.999), 120.0);
    EXPECT_DOUBLE_EQ(map.bpmAt(2.5), 60.0);

    TransportPosition at = map.positionAtFrame(48000 * 5, 48000.0);  // 5 s: 4 + 3 quarters
    EXPECT_DOUBLE_EQ(at.samplePosition, 240000.0);
    EXPECT_DOUBLE_EQ(at.ppqPosition, 7.0);
    EXPECT_DOUBLE_EQ(at.barStartPosition, 4.0);
    EXPECT_DOUBLE_EQ(at.tempo, 60.0);
}

TEST(CliTempoMap, MissingOrLateFirstTempoMeans120BpmFromTheStart) {
    EXPECT_DOUBLE_EQ(TempoMap({}).ppqAt(1.0), 2.0);
    TempoMap late({{1.0, 2.0, 60.0}});
    EXPECT_DOUBLE_EQ(late.bpmAt(0.5), 120.0);
    EXPECT_DOUBLE_EQ(late.ppqAt(2.0), 3.0);
    EXPECT_DOUBLE_EQ(TempoMap::constant(90.0).positionAtFrame(44100 * 4, 44100.0).ppqPosition, 6.0);
}
