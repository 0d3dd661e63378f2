// Zeroing a slot's outputs with what is known to be silent already: a channel
// is skipped only while nothing but the bridge's own zeroing has touched it.
#include "doctest.h"

#include "transport/block_buffers.hpp"

#include <memory>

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

TEST_CASE("slot silence: what a block leaves silent is silent, whatever the blocks before wrote") {
    auto slot = std::make_unique<protocol::BlockSlot>();
    for (std::size_t c = 0; c < protocol::kOutputChannels; ++c) dirty(*slot, c, protocol::kMaxFrames);
    SlotSilence silence;

    SUBCASE("it starts knowing nothing: every channel outside the written ones is zeroed") {
        silence.zeroOutputs(slot.get(), 64, outputChannel(0) | outputChannel(1));
        CHECK(slot->outputs[0][0] == kDirt);
        CHECK(slot->outputs[1][63] == kDirt);
        for (std::size_t c = 2; c < protocol::kOutputChannels; ++c) CHECK(silent(*slot, c, 64));
        CHECK(slot->outputs[2][64] == kDirt);  // past the block: not touched
    }

    SUBCASE("a channel the plug-in wrote in an earlier block is zeroed when it is left alone") {
        silence.zeroOutputs(slot.get(), 2048, outputChannel(5));
        silence.zeroOutputs(slot.get(), 512, 0);
        CHECK(silent(*slot, 5, 512));
    }

    SUBCASE("a longer block than the one that zeroed a channel zeroes it again") {
        silence.zeroOutputs(slot.get(), 2048, outputChannel(3));  // the plug-in wrote all 2048
        silence.zeroOutputs(slot.get(), 256, 0);                  // zeroed to 256
        silence.zeroOutputs(slot.get(), 1024, 0);
        CHECK(silent(*slot, 3, 1024));
    }

    SUBCASE("a channel known silent is not written again") {
        silence.zeroOutputs(slot.get(), 1024, 0);
        slot->outputs[7][10] = kDirt;  // only a broken host would do this: shows the skip
        silence.zeroOutputs(slot.get(), 512, 0);
        CHECK(slot->outputs[7][10] == kDirt);
    }
}
