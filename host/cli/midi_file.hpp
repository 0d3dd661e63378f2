// Reads a Standard MIDI File through libsmf: its channel messages with their
// times in seconds (the file's tempo map applied) and the tempo map itself.
#pragma once

#include "event_schedule.hpp"
#include "tempo_map.hpp"

#include <filesystem>
#include <vector>

namespace ostrevane::cli {

struct MidiFileContents {
    std::vector<TimedMidiEvent> events;  // channel messages of all tracks, in time order
    TempoMap tempo;
    double lengthSeconds;  // up to the last event of any kind (end of track included)
};

// Throws CliError naming the file when it cannot be read or parsed.
MidiFileContents readMidiFile(const std::filesystem::path& path);

}  // namespace ostrevane::cli
