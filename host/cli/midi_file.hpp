// Reads a Standard MIDI File: its channel messages with their times in
// seconds (the file's tempo map applied) and the tempo map itself. Our own
// reader: it checks every length against the file, so a malformed or
// truncated file gives one error that says what is wrong and where.
#pragma once

#include "event_schedule.hpp"
#include "tempo_map.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace ostrevane::cli {

struct MidiFileContents {
    std::vector<TimedMidiEvent> events;  // channel messages of all tracks, in time order
    TempoMap tempo;
    double lengthSeconds;  // up to the last event of any kind (end of track included)
};

// Throws CliError naming the file when it cannot be read or is malformed.
MidiFileContents readMidiFile(const std::filesystem::path& path);

// The same for the bytes of a file; `name` is what the errors call it.
MidiFileContents parseMidiFile(std::span<const std::uint8_t> bytes, const std::string& name);

}  // namespace ostrevane::cli
