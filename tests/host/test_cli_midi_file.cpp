// The MIDI reader must apply the file's tempo map (times in seconds, not
// ticks) and keep only channel messages, across tracks.
#include "cli_error.hpp"
#include "midi_file.hpp"

#include <gtest/gtest.h>
#include <smf.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ostrevane::cli;
namespace fs = std::filesystem;

namespace {

// Only the folder is created, never the file, so a test can also ask for a path that does not
// exist. The process id keeps test processes running at the same time out of each other's folder;
// the tests that call this remove the whole folder at their end.
fs::path scratch(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("ostrevane_cli_midi_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / name;
}

// Takes one to three bytes; the first is read without a check, so the list must not be empty.
// Bytes that are not given go to libsmf as -1, its mark for an absent byte. `pulses` counts from
// the start of the track, not from the previous event.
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
        // 480 pulses per quarter: the tempo change at pulse 960 comes after two quarters, and the
        // events at 1440 after three.
        ASSERT_EQ(smf_set_ppqn(smf, 480), 0);
        smf_track_t* conductor = smf_track_new();
        // The track joins the song before it gets any event, because libsmf places events by
        // pulses only on a track that belongs to a song.
        smf_add_track(smf, conductor);
        smf_track_t* notes = smf_track_new();
        smf_add_track(smf, notes);
        // 120 BPM (500000 us per quarter) at 0, 60 BPM (1000000) after 2 quarters.
        unsigned char t120[] = {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
        // The last three bytes are the microseconds per quarter, high byte first: 0x0F4240 is
        // 1000000, just as 0x07A120 above is 500000.
        unsigned char t60[] = {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40};
        smf_track_add_event_pulses(conductor, smf_event_new_from_pointer(t120, 6), 0);
        smf_track_add_event_pulses(conductor, smf_event_new_from_pointer(t60, 6), 960);
        addEvent(notes, 480, {0x90, 60, 100});   // 0.5 s
        addEvent(notes, 1440, {0x80, 60, 0});    // 1.0 s + 1 quarter at 60 = 2.0 s
        addEvent(notes, 1440, {0xC0, 5});        // two-byte message, same time
        ASSERT_EQ(smf_save(smf, file.c_str()), 0);
        // This also frees the tracks and the events attached to the song, so they are not deleted
        // one by one.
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
    // A two-byte message has no second data byte; the reader must give 0 for it.
    EXPECT_EQ(midi.events[2].data2, 0);
    // The tempo map is asked in seconds. The change falls at 1.0 s (two quarters of 0.5 s), so 0.1
    // lies before it and 1.5 after it.
    EXPECT_NEAR(midi.tempo.bpmAt(0.1), 120.0, 1e-9);
    EXPECT_NEAR(midi.tempo.bpmAt(1.5), 60.0, 1e-9);
    // Two quarters in the first second and one in the next give 3; a reader that stayed at 120 BPM
    // would say 4.
    EXPECT_NEAR(midi.tempo.ppqAt(2.0), 3.0, 1e-9);
    EXPECT_NEAR(midi.lengthSeconds, 2.0, 1e-9);
    fs::remove_all(file.parent_path());
}

TEST(CliMidiFile, MissingAndBrokenFilesAreNamedInTheError) {
    fs::path broken = scratch("broken.mid");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read.
    std::ofstream(broken) << "this is not MIDI";
    // One file cannot be opened and the other cannot be parsed; both must end in a CliError that
    // holds the full path.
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

namespace {

using Bytes = std::vector<std::uint8_t>;

// Format and track count go into the low byte of their 16-bit fields, so they must stay below 256.
// The division is written whole, because the SMPTE case needs its top bit: 0xE728 has it set, 96
// has not.
Bytes header(int format, int tracks, int division = 96) {
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, std::uint8_t(format), 0, std::uint8_t(tracks),
            std::uint8_t(division >> 8), std::uint8_t(division)};
}

// A track chunk; `announced` overrides the length its header gives.
Bytes track(const Bytes& body, long announced = -1) {
    // A negative `announced` means the true body size. The length is stored high byte first, as
    // everywhere in a MIDI file.
    const auto n = static_cast<std::uint32_t>(announced < 0 ? body.size() : announced);
    Bytes out{'M', 'T', 'r', 'k', std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Serves on two levels: it strings events together into a track body, and chunks into a file.
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes kEnd{0x00, 0xFF, 0x2F, 0x00};
// Note on at once, note off 0x60 = 96 pulses later, which is one quarter at the default division
// of header(). These 8 bytes and the 4 of kEnd make the 12 that a case below expects in the
// message.
const Bytes kNote{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0};

}  // namespace

TEST(CliMidiFile, MalformedAndTruncatedFilesGiveOneErrorSayingWhatIsWrong) {
    // Each of these once aborted the tool inside the MIDI library or rendered
    // silently wrong (0 frames, a wrong length).
    const Bytes whole = join({header(0, 1), track(join({kNote, kEnd}))});
    struct Case {
        const char* what;
        Bytes bytes;
        const char* text;
    };
    // The cuts count on the layout of `whole`: 14 bytes of header chunk, 8 of track header and 12
    // of body. Keeping 10 ends inside the header, keeping 14 leaves no track at all, and dropping
    // the last 3 leaves 9 of the 12 announced body bytes.
    const std::vector<Case> cases = {
        {"empty file", {}, "not a Standard MIDI File"},
        {"cut inside the header", Bytes(whole.begin(), whole.begin() + 10), "the file ends inside the header"},
        {"header too short", {'M', 'T', 'h', 'd', 0, 0, 0, 2, 0, 0}, "6 expected"},
        {"no End-of-Track", join({header(0, 1), track(kNote)}), "track 1 has no End-of-Track event"},
        {"cut inside a track", Bytes(whole.begin(), whole.end() - 3), "announces 12 bytes but the file holds 9"},
        {"cut after a chunk", Bytes(whole.begin(), whole.begin() + 14), "its header announces 1 track(s) but the file holds 0"},
        {"one of two tracks", join({header(1, 2), track(join({kNote, kEnd}))}), "announces 2 track(s) but the file holds 1"},
        {"event past the chunk", join({header(0, 1), track({0x00, 0x90, 60})}), "track 1 ends inside a channel message"},
        {"meta longer than the chunk", join({header(0, 1), track({0x00, 0xFF, 0x01, 0x40, 'a'})}),
         "track 1 ends inside a meta event"},
        {"endless delta time", join({header(0, 1), track({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1})}),
         "more than four bytes"},
        {"data without status", join({header(0, 1), track(join({{0x00, 0x3C, 0x40}, kEnd}))}),
         "data byte without a status byte"},
        {"data byte above 0x7F", join({header(0, 1), track(join({{0x00, 0x90, 0x3C, 0xC0}, kEnd}))}),
         "data byte 0xC0"},
        {"system common byte", join({header(0, 1), track(join({{0x00, 0xF2, 0x00, 0x00}, kEnd}))}), "0xF2"},
        {"bad tempo", join({header(0, 1), track(join({{0x00, 0xFF, 0x51, 0x03, 0, 0, 0}, kEnd}))}),
         "0 microseconds"},
        {"SMPTE", join({header(0, 1, 0xE728), track(kEnd)}), "SMPTE timing"},
        {"format 2", join({header(2, 1), track(kEnd)}), "format 2"},
        {"no tracks", header(0, 0), "no tracks"},
    };
    for (const Case& c : cases) {
        try {
            parseMidiFile(c.bytes, "song.mid");
            // Records the failure and goes on, so one accepted file does not hide the results of
            // the cases after it.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const CliError& e) {
            const std::string text = e.what();
            // Searching backwards from position 0 can match only at the very start, so this checks
            // the prefix.
            EXPECT_EQ(text.rfind("cannot read MIDI file song.mid: ", 0), 0u) << c.what << ": " << text;
            EXPECT_NE(text.find(c.text), std::string::npos) << c.what << ": " << text;
            EXPECT_EQ(text.find('\n'), std::string::npos) << c.what << ": " << text;
        }
    }
}

TEST(CliMidiFile, RunningStatusSysexAndForeignChunksAreRead) {
    // Each 0x30 is a delay of 48 pulses: the second note comes at 48, the program change at 96 and
    // the End-of-Track at 144.
    const Bytes body = join({{0x00, 0x90, 60, 100},         // note on
                             {0x30, 62, 90},                // running status: another note on, 1/2 quarter later
                             {0x00, 0xF0, 0x02, 0x7E, 0xF7},  // a system-exclusive message, skipped
                             {0x30, 0xC1, 7},                // program change (one data byte)
                             {0x30, 0xFF, 0x2F, 0x00}});
    // A chunk of unknown type with two bytes of content. It must be passed over by its length and
    // not counted as the one track the header announces.
    const Bytes alien{'X', 'F', 'I', 'H', 0, 0, 0, 2, 1, 2};
    MidiFileContents midi = parseMidiFile(join({header(0, 1), alien, track(body)}), "song.mid");
    ASSERT_EQ(midi.events.size(), 3u);
    EXPECT_EQ(midi.events[1].status, 0x90);
    EXPECT_EQ(midi.events[1].data1, 62);
    EXPECT_NEAR(midi.events[1].seconds, 0.25, 1e-12);  // 48 of 96 pulses at 120 BPM
    EXPECT_EQ(midi.events[2].status, 0xC1);
    EXPECT_EQ(midi.events[2].data1, 7);
    // The length runs to the End-of-Track event, not to the last message: 144 pulses are 1.5
    // quarters, 0.75 s, while the program change is at 0.5 s.
    EXPECT_NEAR(midi.lengthSeconds, 0.75, 1e-12);
}
