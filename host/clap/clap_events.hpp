// What the wrapper takes from a CLAP host's input events and transport, in
// the bridge's terms: MIDI channel messages, parameter changes and the
// transport of a block. Pure and allocation-free: it runs on the audio thread.
#pragma once

#include <cstdint>
#include <optional>

#include <ostrevane/blocks.hpp>

#include "abi/clap.hpp"

namespace ostrevane::clap_wrapper {

// Notes (CLAP dialect) and MIDI 1.0 channel messages as one MIDI message at
// the event's frame; nothing for other events. A note-off or choke of every
// key is the channel's all-notes-off.
std::optional<protocol::MidiEventRecord> midiOf(const clap::EventHeader& event) noexcept;

struct ParameterChange {
    std::uint32_t id = 0;
    double value = 0.0;
    std::uint32_t frame = 0;
};
// A parameter value of the core event space; nothing for other events.
std::optional<ParameterChange> parameterOf(const clap::EventHeader& event) noexcept;

struct BlockTransport {
    Transport transport;
    // Numerator and denominator; 0 when the host gives no signature.
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
};
// The host's transport at a block's start (CLAP beats are quarter notes, as
// the bridge's are).
BlockTransport transportOf(const clap::EventTransport& transport, double sampleRate) noexcept;

}  // namespace ostrevane::clap_wrapper
