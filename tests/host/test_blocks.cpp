// Block and parameter-ring arithmetic of the host side.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <ostrevane/blocks.hpp>

using namespace ostrevane;

TEST(ParamRing, FullAt1024AheadAcrossTheCounterWrap) {
    EXPECT_TRUE(paramRingHasRoom(0, 0));
    EXPECT_TRUE(paramRingHasRoom(1023, 0));
    EXPECT_FALSE(paramRingHasRoom(1024, 0));
    EXPECT_FALSE(paramRingHasRoom(1000, 0xFFFFFFFFu - 23));  // 1024 ahead across the wrap
    EXPECT_TRUE(paramRingHasRoom(999, 0xFFFFFFFFu - 23));
}

TEST(FillSlot, ClampsFramesEventsAndChannelsAndSilencesMissingInputs) {
    auto slot = std::make_unique<protocol::BlockSlot>();
    slot->inputs[3][0] = 9.0f;
    std::vector<float> in(4096, 0.25f);
    const float* inputs[] = {in.data(), nullptr};
    std::vector<protocol::MidiEventRecord> events(300, protocol::MidiEventRecord{0x90, 60, 100, 0, 3});
    BlockInput block;
    block.frames = 5000;
    block.transport = {120.0, 480.0, true, 1.0, 0.0};
    block.events = events;
    block.inputs = inputs;
    fillSlot(*slot, block);
    EXPECT_EQ(slot->frames, 2048u);
    EXPECT_EQ(slot->eventCount, 256u);
    EXPECT_EQ(slot->playing, 1u);
    EXPECT_EQ(slot->inputs[0][2047], 0.25f);
    EXPECT_EQ(slot->inputs[1][0], 0.0f);
    EXPECT_EQ(slot->inputs[3][0], 0.0f);
    EXPECT_EQ(slot->sequence, 0u);  // the sequence is the caller's to write, last
}
