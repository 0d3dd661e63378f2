// The host's transport as a wrapper follows it. An LV2 host sends a
// time:Position object when something changes (start, stop, relocation, a
// new tempo or signature) and otherwise expects the plug-in to move on with
// the audio; VST3 and CLAP hosts give a position with every block, which is
// an update like any other. The bridge wants a position with every part of a
// block it is handed.
#pragma once

#include <cstdint>
#include <optional>

#include <ostrevane/blocks.hpp>

namespace ostrevane::wrapping {

// The fields of one position from the host (an LV2 time:Position object);
// a field the host left out stays empty and keeps its earlier value. Beats count in the signature's beat
// unit, tempo in those beats per minute.
struct PositionUpdate {
    std::optional<double> speed;
    std::optional<double> frame;
    std::optional<double> beatsPerMinute;
    std::optional<double> bar;
    std::optional<double> barBeat;
    std::optional<double> beat;  // from the song's start, when bar and barBeat are not given
    std::optional<double> beatsPerBar;
    std::optional<double> beatUnit;
};

class PositionFollower {
public:
    explicit PositionFollower(double sampleRate) : sampleRate_(sampleRate) {}

    void update(const PositionUpdate& update) noexcept;
    // The transport of the frame `offset` frames after the current one, in
    // the bridge's terms: quarter notes, tempo in quarter notes per minute.
    Transport at(std::uint32_t offset) const noexcept;
    // Moves the current frame on by `frames` at the host's speed.
    void advance(std::uint32_t frames) noexcept;

    std::int32_t timeSigNumerator() const noexcept;
    std::int32_t timeSigDenominator() const noexcept;

private:
    double quarterNotesPerBeat() const noexcept { return 4.0 / beatUnit_; }
    // Beats (in the beat unit) that `frames` frames last at the host's speed.
    double beatsIn(double frames) const noexcept;

    double sampleRate_;
    double speed_ = 0.0;
    double frame_ = 0.0;
    double beatsPerMinute_ = 0.0;  // 0: not given
    std::optional<double> beats_;  // since the song's start; empty: not given
    double beatsPerBar_ = 4.0;
    double beatUnit_ = 4.0;
};

}  // namespace ostrevane::wrapping
