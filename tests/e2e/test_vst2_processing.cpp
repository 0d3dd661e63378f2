// Block processing of VST2 plug-ins: audio, MIDI timing, parameter changes,
// channel wiring, the ring hand-off with resynchronisation, host errors in a
// slot, and the optional trace.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "vst2_support.hpp"

using namespace vst2e2e;
using ostrevane::protocol::BlockSlot;
using ostrevane::protocol::MidiEventRecord;

namespace {

MidiEventRecord midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::int32_t offset) {
    return MidiEventRecord{status, data1, data2, 0, offset};
}

// Fills the slot of `sequence` by hand and publishes it (waking the bridge).
void publishRaw(ostrevane::Instance& instance, std::uint64_t sequence, const ostrevane::BlockInput& input) {
    ostrevane::fillSlot(instance.slotFor(sequence), input);
    instance.publish(sequence);
}

bool waitDone(ostrevane::Instance& instance, std::uint64_t sequence) {
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!instance.isDone(sequence)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(200us);
    }
    return true;
}

}  // namespace

TEST(Vst2Processing, GainPassesASineThroughBitExactly) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto instance = bridge.load(config(1, "gain", 48000, 512));
    for (int round = 0; round < 3; ++round) {
        Block block(512);
        block.inputs = {std::vector<float>(512), std::vector<float>(512)};
        for (std::uint32_t i = 0; i < 512; ++i) {
            block.inputs[0][i] = static_cast<float>(std::sin(0.05 * (i + 512 * round)));
            block.inputs[1][i] = -block.inputs[0][i] / 3.0f;
        }
        const Channels out = run(*instance, block);
        EXPECT_EQ(0, std::memcmp(out[0].data(), block.inputs[0].data(), 512 * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(out[1].data(), block.inputs[1].data(), 512 * sizeof(float)));
    }
}

// Offsets outside the block are clamped to its first and last frame.
TEST(Vst2Processing, SynthNotesStartAtTheirClampedFrames) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto instance = bridge.load(config(1, "synth"));
    const Channels out =
        run(*instance, Block(64, {}, {midi(0x90, 60, 127, -4), midi(0x80, 60, 0, 10), midi(0x90, 62, 64, 100)}));
    std::vector<float> expected(64, 0.0f);
    std::fill(expected.begin(), expected.begin() + 10, 1.0f);
    expected[63] = 64 / 127.0f;
    EXPECT_EQ(out[0], expected);
    EXPECT_EQ(out[1], expected);
}

TEST(Vst2Processing, OutOfRangeParameterChangesAreConsumedWithoutACall) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto instance = bridge.load(config(1, "ten_params"));
    ASSERT_TRUE(instance->queueParameter(12, 0.5));
    Channels out = run(*instance, Block(8));
    EXPECT_EQ(out[0][0], 0.0f);   // calls received
    EXPECT_EQ(out[1][0], -1.0f);  // last index
    EXPECT_EQ(acquire(instance->header().paramRead), 1u);

    ASSERT_TRUE(instance->queueParameter(9, 0.5));
    out = run(*instance, Block(8));
    EXPECT_EQ(out[0][0], 1.0f);
    EXPECT_EQ(out[1][0], 9.0f);
}

// A plug-in that returns without writing gives silence in every slot of the
// ring, not what it played into that slot one round before.
TEST(Vst2Processing, ABlockThePluginLeavesUnwrittenIsSilent) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto instance = bridge.load(config(1, "rests_without_writing"));
    const std::size_t ring = ostrevane::protocol::kSlotCount;
    for (std::size_t i = 0; i < ring; ++i) ASSERT_EQ(run(*instance, Block(64))[0], constant(64, 0.5f));
    ASSERT_TRUE(instance->queueParameter(0, 0.0));
    for (std::size_t i = 0; i < ring; ++i) {
        const Channels out = run(*instance, Block(64));
        EXPECT_EQ(out[0], constant(64, 0.0f)) << "block " << i;
        EXPECT_EQ(out[1], constant(64, 0.0f)) << "block " << i;
    }
}

// Outputs the plug-in does not have are silent, whatever the slot held before;
// a plug-in without an audio routine passes channels 0 and 1 through.
TEST(Vst2Processing, ChannelWiringByPlugin) {
    struct Case {
        std::string plugin;
        std::uint32_t passedThrough;  // channels equal to their input
    };
    const Case cases[] = {{"gain", 2}, {"no_process", 2}, {"accumulating_only", 2}};
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    std::uint32_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin);
        auto instance = bridge.load(config(++id, c.plugin));
        ostrevane::BlockInput input;
        // Not a multiple of 16, so that zeroing ends in the middle of a vector.
        constexpr std::uint32_t frames = 37;
        const std::vector<float> in[4] = {constant(frames, 0.25f), constant(frames, -0.5f), constant(frames, 0.75f),
                                          constant(frames, 1.0f)};
        const float* pointers[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
        input.frames = frames;
        input.inputs = pointers;
        BlockSlot& slot = instance->slotFor(1);
        for (auto& channel : slot.outputs) std::fill(channel, channel + 2048, 7.0f);
        publishRaw(*instance, 1, input);
        ASSERT_TRUE(waitDone(*instance, 1));
        for (std::uint32_t ch = 0; ch < 16; ++ch) {
            const float* out = instance->output(1, ch);
            const std::vector<float> got(out, out + frames);
            EXPECT_EQ(got, ch < c.passedThrough ? in[ch] : constant(frames, 0.0f)) << "channel " << ch;
            EXPECT_EQ(out[frames], 7.0f) << "channel " << ch << " beyond the block";
        }
    }
}

// Host errors in a slot must not make the bridge touch memory beyond it.
TEST(Vst2Processing, OversizedFramesAndEventCountStayInsideTheSlot) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    {
        auto instance = bridge.load(config(1, "gain"));
        BlockSlot& slot = instance->slotFor(1);
        BlockSlot& next = instance->slotFor(2);
        next.tempo = 123.0;
        ostrevane::BlockInput input;
        const std::vector<float> in0 = constant(2048, 1.0f), in1 = constant(2048, 0.5f);
        const float* pointers[2] = {in0.data(), in1.data()};
        input.frames = 2048;
        input.inputs = pointers;
        ostrevane::fillSlot(slot, input);
        slot.frames = 4096;
        instance->publish(1);
        ASSERT_TRUE(waitDone(*instance, 1));
        EXPECT_EQ(std::vector<float>(slot.outputs[1], slot.outputs[1] + 2048), in1);
        EXPECT_EQ(std::vector<float>(slot.outputs[2], slot.outputs[2] + 2048), constant(2048, 0.0f));
        EXPECT_EQ(next.tempo, 123.0);
    }
    {
        auto instance = bridge.load(config(2, "event_counter"));
        BlockSlot& slot = instance->slotFor(1);
        ostrevane::BlockInput input;
        input.frames = 16;
        ostrevane::fillSlot(slot, input);
        for (std::uint32_t i = 0; i < 256; ++i) slot.events[i] = midi(i == 255 ? 0x80 : 0x90, 60, 100, 3);
        // What lies behind the 256 records looks like more events.
        const MidiEventRecord decoy = midi(0xB0, 7, 7, 5);
        for (std::uint32_t i = 0; i < 44; ++i) std::memcpy(reinterpret_cast<char*>(slot.inputs[0]) + 8 * i, &decoy, 8);
        slot.eventCount = 300;
        instance->publish(1);
        ASSERT_TRUE(waitDone(*instance, 1));
        EXPECT_EQ(instance->output(1, 0)[0], 256.0f);
        EXPECT_EQ(instance->output(1, 1)[0], static_cast<float>(0x80));
        EXPECT_EQ(instance->output(1, 2)[0], 3.0f);
    }
}

TEST(Vst2Processing, DroppedBlocksAreSkippedWithOneResyncLine) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto instance = bridge.load(config(1, "gain"));
    const std::vector<float> in = constant(16, 0.5f);
    const float* pointers[1] = {in.data()};
    ostrevane::BlockInput input;
    input.frames = 16;
    input.inputs = pointers;
    for (std::uint64_t n : {1u, 2u}) {
        publishRaw(*instance, n, input);
        ASSERT_TRUE(waitDone(*instance, n));
    }
    publishRaw(*instance, 7, input);  // 3 to 6 are never written
    ASSERT_TRUE(waitDone(*instance, 7));
    EXPECT_EQ(instance->output(7, 0)[15], 0.5f);
    ASSERT_TRUE(hasMessage(bridge, "audio id=1 resync #1: block 3 was dropped by the host, resuming at 7"));
    const auto messages = bridge.log().messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.rfind("audio id=1 resync", 0) == 0; }),
              1);
    for (std::uint64_t n : {3u, 4u, 5u, 6u}) EXPECT_FALSE(instance->isDone(n)) << n;
}

// A block in a slot other than its own is a host error: the bridge neither
// processes it nor spins on it, and goes on with the next proper block.
TEST(Vst2Processing, MisplacedBlockIsIgnoredWithoutSpinning) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto instance = bridge.load(config(1, "gain"));
    ostrevane::BlockInput input;
    input.frames = 8;
    BlockSlot& wrong = instance->slotFor(5);
    ostrevane::fillSlot(wrong, input);
    std::atomic_ref<std::uint64_t>(wrong.sequence).store(1, std::memory_order_release);
    instance->wake();
    std::this_thread::sleep_for(100ms);
    const std::uint32_t progress = acquire(instance->header().progress);
    std::this_thread::sleep_for(200ms);
    // Waking at most every 10 ms gives about 20 here; spinning gives millions.
    EXPECT_LT(acquire(instance->header().progress) - progress, 100u);
    EXPECT_EQ(acquire(wrong.completed), 0u);
    publishRaw(*instance, 2, input);
    EXPECT_TRUE(waitDone(*instance, 2));
}

// Without any signal the bridge still finds each block within its wait window.
TEST(Vst2Processing, UnsignalledBlocksAreServedWithinTheWaitWindow) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto instance = bridge.load(config(1, "gain"));
    ostrevane::BlockInput input;
    input.frames = 32;
    std::vector<double> ms;
    for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::uint64_t n = instance->submit(input, {.wake = false});
        ASSERT_TRUE(waitDone(*instance, n));
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        std::this_thread::sleep_for(3ms);
    }
    std::sort(ms.begin(), ms.end());
    EXPECT_LT(ms[ms.size() / 2], 25.0);  // 10 ms window, generous for a shared machine
    EXPECT_LT(ms.back(), 100.0);
}

TEST(Vst2Processing, TraceLogsTenBlocksThenOnlyBlocksWithMidi) {
    auto options = e2e::bridgeOptions();
    options.environment = {{"OSTREVANE_VST2_TRACE", "1"}};
    ostrevane::Bridge bridge(options);
    auto instance = bridge.load(config(1, "synth"));
    for (int i = 0; i < 11; ++i) run(*instance, Block(64));
    run(*instance, Block(0, {}, {midi(0x90, 60, 100, 5), midi(0x80, 60, 0, -2)}));
    run(*instance, Block(64));
    ASSERT_TRUE(hasMessage(bridge, "block frames=0 pos=0.000000 ppq=-1.000000 play=0 [144 60 100 @0] [128 60 0 @0]"));
    const auto messages = bridge.log().messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.rfind("block frames=", 0) == 0; }),
              11);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "block frames=64 pos=0.000000 ppq=-1.000000 play=0"), 10);

    // Host-callback calls are traced too, with the string of a CanDo.
    auto queries = bridge.load(config(2, "host_queries"));
    run(*queries, Block(4));
    EXPECT_TRUE(hasMessage(bridge, "host> op=15 i=0 v=300"));
    EXPECT_TRUE(hasMessage(bridge, "host> op=37 i=0 v=0 s=sendVstMidiEventFlagIsRealtime"));
}

// frames 0 calls the plug-in but zeroes nothing.
TEST(Vst2Processing, ZeroFramesTouchNoBuffer) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto instance = bridge.load(config(1, "gain"));
    BlockSlot& slot = instance->slotFor(1);
    for (auto& channel : slot.outputs) std::fill(channel, channel + 2048, 7.0f);
    ostrevane::BlockInput input;
    input.frames = 0;
    publishRaw(*instance, 1, input);
    ASSERT_TRUE(waitDone(*instance, 1));
    EXPECT_EQ(slot.outputs[0][0], 7.0f);
    EXPECT_EQ(slot.outputs[15][0], 7.0f);
}
