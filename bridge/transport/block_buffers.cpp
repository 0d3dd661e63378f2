#include "transport/block_buffers.hpp"

#include <intrin.h>

namespace ostrevane {

// Short channels: sixteen bytes per store. The compiler expands a memset of
// unknown length into `rep stos`, whose start-up cost dominates there (16
// channels of 128 frames, going round the 24 slots under Wine: about 230 ns,
// against 170 ns for this loop); the attribute keeps the compiler from turning
// the loop back into that memset. From a kilobyte on, the string store wins:
// it fills whole cache lines without reading them first, which took the
// round trip at 1024 and 2048 frames from 1.3-1.5x of the native peer's to
// 1.0-1.2x.
constexpr std::uint32_t kStringStoreFloats = 256;

[[gnu::optimize("no-tree-loop-distribute-patterns")]] void zeroFloats(float* data, std::uint32_t count) noexcept {
    if (count >= kStringStoreFloats) {
        static_assert(sizeof(unsigned long) == sizeof(float));
        __stosd(reinterpret_cast<unsigned long*>(data), 0, count);
        return;
    }
    using Float4 = float __attribute__((vector_size(16), aligned(alignof(float)), may_alias));
    std::uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        auto* block = reinterpret_cast<Float4*>(data + i);
        block[0] = Float4{};
        block[1] = Float4{};
        block[2] = Float4{};
        block[3] = Float4{};
    }
    for (; i < count; ++i) data[i] = 0.0f;
}

void zeroOutputs(protocol::BlockSlot* slot, std::uint32_t frames, OutputChannels channels) noexcept {
    for (std::size_t c = 0; c < protocol::kOutputChannels; ++c)
        if ((channels & outputChannel(c)) != 0) zeroFloats(slot->outputs[c], frames);
}

void SlotSilence::zeroOutputs(protocol::BlockSlot* slot, std::uint32_t frames) noexcept {
    for (std::size_t c = 0; c < protocol::kOutputChannels; ++c) {
        if (silentFrames_[c] < frames) {
            zeroFloats(slot->outputs[c], frames);
            silentFrames_[c] = static_cast<std::uint16_t>(frames);
        }
    }
}

void SlotSilence::written(OutputChannels channels) noexcept {
    for (std::size_t c = 0; c < protocol::kOutputChannels; ++c)
        if ((channels & outputChannel(c)) != 0) silentFrames_[c] = 0;
}

}  // namespace ostrevane
