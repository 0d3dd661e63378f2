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

// The first `frames` values of every output channel of the slot outside `keep`.
void zeroOutputs(protocol::BlockSlot* slot, std::uint32_t frames, OutputChannels keep = 0) noexcept;

}  // namespace ostrevane
