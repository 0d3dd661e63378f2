/*
 * Projects the host's transport between its updates. update() merges the fields that were sent
 * into the kept state, at() looks some frames ahead without changing it, and advance() moves it
 * on, so a block's at() calls belong before its advance(). Beats are kept in the signature's unit.
 */
#include "position_follower.hpp"

#include <cmath>

namespace ostrevane::wrapping {

void PositionFollower::update(const PositionUpdate& u) noexcept {
    if (u.speed) speed_ = *u.speed;
    if (u.frame) frame_ = *u.frame;
    if (u.beatsPerMinute && *u.beatsPerMinute > 0.0) beatsPerMinute_ = *u.beatsPerMinute;
    if (u.beatsPerBar && *u.beatsPerBar > 0.0) beatsPerBar_ = *u.beatsPerBar;
    if (u.beatUnit && *u.beatUnit >= 1.0) beatUnit_ = *u.beatUnit;
    // Comes after the signature's fields so that a new beatsPerBar counts at once: bar 2 at 3
    // beats per bar with barBeat 1 gives beat 7.
    if (u.bar && u.barBeat) {
        beats_ = *u.bar * beatsPerBar_ + *u.barBeat;
    } else if (u.beat) {
        beats_ = *u.beat;
    }
}

double PositionFollower::beatsIn(double frames) const noexcept {
    return sampleRate_ > 0.0 ? speed_ * frames / sampleRate_ * beatsPerMinute_ / 60.0 : 0.0;
}

Transport PositionFollower::at(std::uint32_t offset) const noexcept {
    Transport t;
    t.playing = speed_ != 0.0;
    t.samplePosition = frame_ + speed_ * offset;
    // In 6/8, 120 beats per minute become 60 quarter notes per minute.
    t.tempo = beatsPerMinute_ * quarterNotesPerBeat();
    if (beats_) {
        const double beats = *beats_ + beatsIn(offset);
        t.ppqPosition = beats * quarterNotesPerBeat();
        t.barStartPosition = std::floor(beats / beatsPerBar_) * beatsPerBar_ * quarterNotesPerBeat();
    }
    return t;
}

void PositionFollower::advance(std::uint32_t frames) noexcept {
    if (beats_) *beats_ += beatsIn(frames);
    frame_ += speed_ * frames;
}

std::int32_t PositionFollower::timeSigNumerator() const noexcept {
    return static_cast<std::int32_t>(std::lround(beatsPerBar_));
}

std::int32_t PositionFollower::timeSigDenominator() const noexcept {
    return static_cast<std::int32_t>(std::lround(beatUnit_));
}

}  // namespace ostrevane::wrapping
