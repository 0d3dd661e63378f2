#include "tempo_map.hpp"

#include <algorithm>
#include <cmath>

namespace ostrevane::cli {

namespace {
constexpr double kDefaultBpm = 120.0;
constexpr double kQuartersPerBar = 4.0;  // the block header leaves the time signature at 4/4
}  // namespace

TempoMap TempoMap::constant(double bpm) { return TempoMap({{0.0, 0.0, bpm}}); }

TempoMap::TempoMap(std::vector<TempoSegment> segments) : segments_(std::move(segments)) {
    if (segments_.empty() || segments_.front().startSeconds > 0.0)
        segments_.insert(segments_.begin(), {0.0, 0.0, kDefaultBpm});  // MIDI's default before any tempo
}

const TempoSegment& TempoMap::segmentAt(double seconds) const {
    auto after = std::upper_bound(segments_.begin(), segments_.end(), seconds,
                                  [](double s, const TempoSegment& seg) { return s < seg.startSeconds; });
    return after == segments_.begin() ? segments_.front() : *(after - 1);
}

double TempoMap::bpmAt(double seconds) const { return segmentAt(seconds).bpm; }

double TempoMap::ppqAt(double seconds) const {
    const TempoSegment& seg = segmentAt(seconds);
    return seg.startPpq + (seconds - seg.startSeconds) * seg.bpm / 60.0;
}

TransportPosition TempoMap::positionAtFrame(std::int64_t frame, double sampleRate) const {
    double seconds = static_cast<double>(frame) / sampleRate;
    double ppq = ppqAt(seconds);
    return {static_cast<double>(frame), ppq, std::floor(ppq / kQuartersPerBar) * kQuartersPerBar, bpmAt(seconds)};
}

}  // namespace ostrevane::cli
