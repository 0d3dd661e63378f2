// The audio buffers of a block slot as the bridge fills them: how many frames
// it may touch, and zeroing. Audio thread.
#pragma once

#include <algorithm>
#include <cstdint>

#include "hosted/hosted_plugin.hpp"
#include "ostrevane/protocol/block.hpp"

namespace ostrevane {

// A host error may announce more than a channel holds; never go past it.
inline std::uint32_t clampedFrames(const protocol::BlockSlot* slot) noexcept {
    return std::min<std::uint32_t>(slot->frames, protocol::kMaxFrames);
}

void zeroFloats(float* data, std::uint32_t count) noexcept;

// The first `frames` values of the slot's output channels in `channels`.
void zeroOutputs(protocol::BlockSlot* slot, std::uint32_t frames, OutputChannels channels = ~OutputChannels{}) noexcept;

// How many leading frames of each output channel of one slot are known to be
// zero. Only the bridge writes outputs, so a channel the plug-in was not given
// keeps the silence the bridge left in it; zeroing it again every block would
// be a pass over memory for nothing (14 unused channels of 2048 frames are
// 112 KB per block). Audio thread only; it starts knowing nothing.
class SlotSilence {
public:
    // Zeroes the first `frames` values of every output channel that may not
    // hold silence.
    void zeroOutputs(protocol::BlockSlot* slot, std::uint32_t frames) noexcept;
    // The plug-in (or its kind) may have written these channels.
    void written(OutputChannels channels) noexcept;

private:
    std::uint16_t silentFrames_[protocol::kOutputChannels] = {};
};

}  // namespace ostrevane
