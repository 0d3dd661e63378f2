// Places MIDI events at exact sample frames and hands them out block by block.
// Pure logic: no I/O, no plug-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ostrevane::cli {

// A channel message at a time in seconds from the start of the song.
struct TimedMidiEvent {
    double seconds;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
};

// The same message at an absolute frame.
struct FramedMidiEvent {
    std::int64_t frame;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
};

// One event inside a block.
struct BlockMidiEvent {
    std::uint32_t frameOffset;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
};

// frame = seconds x rate rounded to the nearest frame; order kept for equal frames.
std::vector<FramedMidiEvent> placeEvents(std::span<const TimedMidiEvent> events, double sampleRate);

// Walks the placed events alongside the rendering loop. A block carries at
// most `capacity` events; those that do not fit move to the start of the next
// block, so none is lost.
class BlockEventCursor {
public:
    BlockEventCursor(std::vector<FramedMidiEvent> events, std::size_t capacity);

    // Events of the block [blockStart, blockStart + frames), in order, into out
    // (cleared first). Blocks must be asked for in order without gaps.
    void take(std::int64_t blockStart, std::uint32_t frames, std::vector<BlockMidiEvent>& out);

    // How many times an event was moved to a later block because one was full.
    std::size_t deferredCount() const { return deferred_; }

private:
    std::vector<FramedMidiEvent> events_;
    std::size_t capacity_;
    std::size_t next_ = 0;
    std::size_t deferred_ = 0;
};

}  // namespace ostrevane::cli
