/*
 * Copies one block of audio, events and transport into a fixed-size slot, cutting whatever exceeds
 * the slot's limits, and tells whether the parameter ring can take another entry.
 */
#include <ostrevane/blocks.hpp>

#include <algorithm>
#include <cstring>

namespace ostrevane {

void fillSlot(protocol::BlockSlot& slot, const BlockInput& in) {
    // Frames beyond the limit are not copied, and slot.frames holds the reduced count, so a caller
    // with a longer block must split it first.
    const std::uint32_t frames = std::min(in.frames, protocol::kMaxFrames);
    slot.frames = frames;
    slot.tempo = in.transport.tempo;
    slot.samplePosition = in.transport.samplePosition;
    slot.playing = in.transport.playing ? 1u : 0u;
    slot.ppqPosition = in.transport.ppqPosition;
    slot.barStartPosition = in.transport.barStartPosition;
    const std::size_t events = std::min<std::size_t>(in.events.size(), protocol::kMaxEvents);
    std::copy_n(in.events.begin(), events, slot.events);
    slot.eventCount = static_cast<std::uint32_t>(events);
    const std::size_t channels = std::min<std::size_t>(in.inputs.size(), protocol::kInputChannels);
    // Runs over all of the slot's channels, not just the given ones: a missing or null input is
    // zeroed, or the slot would still hold an earlier block's audio.
    for (std::size_t c = 0; c < protocol::kInputChannels; ++c) {
        if (c < channels && in.inputs[c])
            std::memcpy(slot.inputs[c], in.inputs[c], frames * sizeof(float));
        else
            std::memset(slot.inputs[c], 0, frames * sizeof(float));
    }
}

bool paramRingHasRoom(std::uint32_t paramWrite, std::uint32_t paramRead) noexcept {
    // The unsigned difference stays right when a counter wraps: write 2 and read 4294967295 give 3
    // entries in use.
    return paramWrite - paramRead < protocol::kParamRingSize;  // free-running counters
}

}  // namespace ostrevane
