#include "event_schedule.hpp"

#include <algorithm>
#include <cmath>

namespace ostrevane::cli {

std::vector<FramedMidiEvent> placeEvents(std::span<const TimedMidiEvent> events, double sampleRate) {
    std::vector<FramedMidiEvent> placed;
    placed.reserve(events.size());
    for (const TimedMidiEvent& e : events) {
        auto frame = static_cast<std::int64_t>(std::llround(std::max(0.0, e.seconds) * sampleRate));
        placed.push_back({frame, e.status, e.data1, e.data2});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const FramedMidiEvent& a, const FramedMidiEvent& b) { return a.frame < b.frame; });
    return placed;
}

BlockEventCursor::BlockEventCursor(std::vector<FramedMidiEvent> events, std::size_t capacity)
    : events_(std::move(events)), capacity_(capacity) {}

void BlockEventCursor::take(std::int64_t blockStart, std::uint32_t frames, std::vector<BlockMidiEvent>& out) {
    out.clear();
    const std::int64_t blockEnd = blockStart + frames;
    while (next_ < events_.size() && events_[next_].frame < blockEnd) {
        const FramedMidiEvent& e = events_[next_];
        if (out.size() == capacity_) {
            // Full: everything still due here goes to frame 0 of the next block.
            for (std::size_t i = next_; i < events_.size() && events_[i].frame < blockEnd; ++i) {
                events_[i].frame = blockEnd;
                ++deferred_;
            }
            break;
        }
        // Earlier than this block only when it was deferred from a full block.
        auto offset = static_cast<std::uint32_t>(std::max<std::int64_t>(0, e.frame - blockStart));
        out.push_back({offset, e.status, e.data1, e.data2});
        ++next_;
    }
}

}  // namespace ostrevane::cli
