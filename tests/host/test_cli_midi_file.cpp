// The MIDI reader must apply the file's tempo map (times in seconds, not
// ticks) and keep only channel messages, across tracks.
#include "cli_error.hpp"
#include "midi_file.hpp"

#include <gtest/gtest.h>
#include <smf.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace ostrevane::cli;
namespace fs = std::filesystem;

namespace {

fs::path scratch(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("ostrevane_cli_midi_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / name;
}

void addEvent(smf_track_t* track, int pulses, std::initializer_list<int> bytes) {
    auto it = bytes.begin();
    int b0 = *it++;
    int b1 = it != bytes.end() ? *it++ : -1;
    int b2 = it != bytes.end() ? *it++ : -1;
    smf_track_add_event_pulses(track, smf_event_new_from_bytes(b0, b1, b2), pulses);
}

}  // namespace

TEST(CliMidiFile, TimesFollowTheTempoMapAcrossTracks) {
    fs::path file = scratch("tempo.mid");
    {
        smf_t* smf = smf_new();
        ASSERT_EQ(smf_set_ppqn(smf, 480), 0);
        smf_track_t* conductor = smf_track_new();
        smf_add_track(smf, conductor);
        smf_track_t* notes = smf_track_new();
        smf_add_track(smf, notes);
        // 120 BPM (500000 us per quarter) at 0, 60 BPM (1000000) after 2 quarters.
        unsigned char t120[] = {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
        unsigned char t60[] = {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40};
        smf_track_add_event_pulses(conductor, smf_event_new_from_pointer(t120, 6), 0);
        smf_track_add_event_pulses(conductor, smf_event_new_from_pointer(t60, 6), 960);
        addEvent(notes, 480, {0x90, 60, 100});   // 0.5 s
        addEvent(notes, 1440, {0x80, 60, 0});    // 1.0 s + 1 quarter at 60 = 2.0 s
        addEvent(notes, 1440, {0xC0, 5});        // two-byte message, same time
        ASSERT_EQ(smf_save(smf, file.c_str()), 0);
        smf_delete(smf);
    }
    MidiFileContents midi = readMidiFile(file);
    ASSERT_EQ(midi.events.size(), 3u);
    EXPECT_NEAR(midi.events[0].seconds, 0.5, 1e-9);
    EXPECT_EQ(midi.events[0].status, 0x90);
    EXPECT_EQ(midi.events[0].data1, 60);
    EXPECT_NEAR(midi.events[1].seconds, 2.0, 1e-9);
    EXPECT_EQ(midi.events[2].status, 0xC0);
    EXPECT_EQ(midi.events[2].data1, 5);
    EXPECT_EQ(midi.events[2].data2, 0);
    EXPECT_NEAR(midi.tempo.bpmAt(0.1), 120.0, 1e-9);
    EXPECT_NEAR(midi.tempo.bpmAt(1.5), 60.0, 1e-9);
    EXPECT_NEAR(midi.tempo.ppqAt(2.0), 3.0, 1e-9);
    EXPECT_NEAR(midi.lengthSeconds, 2.0, 1e-9);
    fs::remove_all(file.parent_path());
}

TEST(CliMidiFile, MissingAndBrokenFilesAreNamedInTheError) {
    fs::path broken = scratch("broken.mid");
    std::ofstream(broken) << "this is not MIDI";
    for (const fs::path& path : {scratch("missing.mid"), broken}) {
        try {
            readMidiFile(path);
            FAIL() << path;
        } catch (const CliError& e) {
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        }
    }
    fs::remove_all(broken.parent_path());
}
