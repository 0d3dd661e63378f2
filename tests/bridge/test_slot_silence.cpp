// Zeroing a slot's outputs before a block, skipping what is known to be
// silent: a channel is skipped only while nothing but the bridge's own
// zeroing has touched it.
#include "doctest.h"

#include "transport/block_buffers.hpp"

#include <algorithm>
#include <memory>
#include <vector>

using namespace ostrevane;

namespace {

constexpr float kDirt = 0.75f;

void dirty(protocol::BlockSlot& slot, std::size_t channel, std::uint32_t frames) {
    for (std::uint32_t i = 0; i < frames; ++i) slot.outputs[channel][i] = kDirt;
}

bool silent(const protocol::BlockSlot& slot, std::size_t channel, std::uint32_t frames) {
    for (std::uint32_t i = 0; i < frames; ++i)
        if (slot.outputs[channel][i] != 0.0f) return false;
    return true;
}

}  // namespace

TEST_CASE("slot silence: every block starts from silent outputs, whatever the blocks before wrote") {
    auto slot = std::make_unique<protocol::BlockSlot>();
    for (std::size_t c = 0; c < protocol::kOutputChannels; ++c) dirty(*slot, c, protocol::kMaxFrames);
    SlotSilence silence;

    SUBCASE("it starts knowing nothing: every channel is zeroed for the block, no further") {
        silence.zeroOutputs(slot.get(), 64);
        for (std::size_t c = 0; c < protocol::kOutputChannels; ++c) CHECK(silent(*slot, c, 64));
        CHECK(slot->outputs[2][64] == kDirt);
    }

    SUBCASE("a plug-in that wrote a block and skips the next one in that slot gives silence") {
        silence.zeroOutputs(slot.get(), 256);
        dirty(*slot, 0, 256);  // the plug-in plays
        dirty(*slot, 1, 256);
        silence.written(outputChannel(0) | outputChannel(1));
        silence.zeroOutputs(slot.get(), 256);  // the next time round the ring; it returns at once
        CHECK(silent(*slot, 0, 256));
        CHECK(silent(*slot, 1, 256));
    }

    SUBCASE("a longer block than the one that zeroed a channel zeroes it again") {
        silence.zeroOutputs(slot.get(), 2048);
        dirty(*slot, 3, 2048);
        silence.written(outputChannel(3));
        silence.zeroOutputs(slot.get(), 256);
        silence.zeroOutputs(slot.get(), 1024);
        CHECK(silent(*slot, 3, 1024));
    }

    SUBCASE("a channel known silent is not written again") {
        silence.zeroOutputs(slot.get(), 1024);
        slot->outputs[7][10] = kDirt;  // only a broken host would do this: shows the skip
        silence.zeroOutputs(slot.get(), 512);
        CHECK(slot->outputs[7][10] == kDirt);
    }
}

TEST_CASE("zeroing a channel clears exactly the frames asked for, short and long") {
    // Short channels and long ones take different stores; odd lengths and
    // unaligned starts end in the tail of either.
    for (const std::uint32_t frames : {1u, 15u, 16u, 17u, 255u, 256u, 257u, 1023u, 2048u}) {
        CAPTURE(frames);
        std::vector<float> data(frames + 2, kDirt);
        zeroFloats(data.data() + 1, frames);
        CHECK(data.front() == kDirt);
        CHECK(data.back() == kDirt);
        CHECK(std::all_of(data.begin() + 1, data.end() - 1, [](float v) { return v == 0.0f; }));
    }
}
