// The CLAP wrapper's pure logic: the plug-in ids it exports, its audio ports,
// and what it takes from a CLAP host's events and transport.
#include <gtest/gtest.h>

#include <clap_events.hpp>
#include <plugin_id.hpp>
#include <port_layout.hpp>

using namespace ostrevane;
using namespace ostrevane::clap_wrapper;

TEST(ClapWrapperId, AWindowsClapKeepsItsIdAndOthersGetStableIdsOfTheirOwn) {
    const struct {
        PluginIdentity plugin;
        const char* id;
    } cases[] = {
        {{"CLAP", "com.example.synth", "Synth", "synth.clap", "com.example.synth", BridgeArch::x86_64},
         "com.example.synth"},
        // The same CLAP built for 32 bits may be synced beside its 64-bit build.
        {{"CLAP", "com.example.synth", "Synth", "synth.clap", "", BridgeArch::i386},
         "ostrevane.clap.x86.id.com.example.synth"},
        // VST2 plug-ins of one vendor often share their id: the name tells them apart.
        {{"VST2", "4F734678", "Gain", "gain.dll", "", BridgeArch::x86_64}, "ostrevane.vst2.id.4F734678.Gain"},
        {{"VST2", "4F734678", "My Synth", "synth.dll", "", BridgeArch::i386},
         "ostrevane.vst2.x86.id.4F734678.My%20Synth"},
        {{"VST3", "0123456789ABCDEF0123456789ABCDEF", "Fx", "fx.vst3", "", BridgeArch::x86_64},
         "ostrevane.vst3.id.0123456789ABCDEF0123456789ABCDEF"},
        // Without an identity the file, and which plug-in of it, tell them apart.
        {{"VST2", "", "Plug", "My Plug.dll", "", BridgeArch::x86_64}, "ostrevane.vst2.file.My%20Plug.dll"},
        {{"CLAP", "", "Pack", "pack.clap", "a/b", BridgeArch::x86_64}, "ostrevane.clap.file.pack.clap/a%2Fb"},
    };
    for (const auto& c : cases) EXPECT_EQ(clapPluginId(c.plugin), c.id) << c.plugin.kind << " " << c.plugin.identity;
}

TEST(ClapWrapperPorts, ChannelsBecomeTheMainPortPairsAndTheSidechain) {
    const auto shape = [](const std::vector<AudioPort>& ports) {
        std::vector<std::pair<std::uint32_t, bool>> out;
        for (const auto& p : ports) out.emplace_back(p.channels, p.main);
        return out;
    };
    using Shape = std::vector<std::pair<std::uint32_t, bool>>;
    EXPECT_EQ(shape(inputPorts(0, 0)), Shape{});
    EXPECT_EQ(shape(inputPorts(1, 0)), (Shape{{1, true}}));
    EXPECT_EQ(shape(inputPorts(2, 0)), (Shape{{2, true}}));
    // Without buses: a main pair, then pairs, an odd last channel alone.
    EXPECT_EQ(shape(outputPorts(5, 0)), (Shape{{2, true}, {2, false}, {1, false}}));
    // A six-channel main bus and a stereo extra output.
    EXPECT_EQ(shape(outputPorts(8, 6)), (Shape{{6, true}, {2, false}}));
    // Stereo in with a stereo sidechain; a sidechain alone has no main port.
    EXPECT_EQ(shape(inputPorts(4, 2)), (Shape{{2, true}, {2, false}}));
    EXPECT_EQ(shape(inputPorts(2, 2)), (Shape{{2, false}}));
}

namespace {

clap::EventNote note(std::uint16_t type, std::int16_t channel, std::int16_t key, double velocity, std::uint32_t time) {
    clap::EventNote n{};
    n.header = {sizeof n, time, clap::kCoreEventSpaceId, type, 0};
    n.noteId = -1;
    n.portIndex = 0;
    n.channel = channel;
    n.key = key;
    n.velocity = velocity;
    return n;
}

std::vector<int> bytesOf(const std::optional<protocol::MidiEventRecord>& r) {
    if (!r) return {};
    return {r->status, r->data1, r->data2, r->frameOffset};
}

}  // namespace

TEST(ClapWrapperEvents, NotesAndMidiBecomeChannelMessagesAtTheirFrames) {
    using Bytes = std::vector<int>;
    EXPECT_EQ(bytesOf(midiOf(note(clap::kEventNoteOn, 2, 60, 1.0, 17).header)), (Bytes{0x92, 60, 127, 17}));
    // MIDI's velocity 0 would be a note-off.
    EXPECT_EQ(bytesOf(midiOf(note(clap::kEventNoteOn, 0, 60, 0.0, 0).header)), (Bytes{0x90, 60, 1, 0}));
    EXPECT_EQ(bytesOf(midiOf(note(clap::kEventNoteOff, -1, 64, 0.5, 3).header)), (Bytes{0x80, 64, 64, 3}));
    EXPECT_EQ(bytesOf(midiOf(note(clap::kEventNoteChoke, 5, -1, 0.0, 9).header)), (Bytes{0xB5, 123, 0, 9}));
    EXPECT_EQ(bytesOf(midiOf(note(clap::kEventNoteOn, 0, -1, 1.0, 0).header)), Bytes{});
    EXPECT_EQ(bytesOf(midiOf(note(clap::kEventNoteEnd, 0, 60, 1.0, 0).header)), Bytes{});

    clap::EventMidi midi{{sizeof midi, 40, clap::kCoreEventSpaceId, clap::kEventMidi, 0}, 0, {0xB1, 7, 100}};
    EXPECT_EQ(bytesOf(midiOf(midi.header)), (Bytes{0xB1, 7, 100, 40}));
    midi.data[0] = 0xF8;  // system messages do not fit the slot
    EXPECT_EQ(bytesOf(midiOf(midi.header)), Bytes{});

    auto foreign = note(clap::kEventNoteOn, 0, 60, 1.0, 0);
    foreign.header.spaceId = 7;
    EXPECT_EQ(bytesOf(midiOf(foreign.header)), Bytes{});
}

TEST(ClapWrapperEvents, ParameterValuesAreTakenOthersAreNot) {
    clap::EventParamValue value{};
    value.header = {sizeof value, 12, clap::kCoreEventSpaceId, clap::kEventParamValue, 0};
    value.paramId = 3;
    value.value = 0.25;
    const auto change = parameterOf(value.header);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->id, 3u);
    EXPECT_EQ(change->value, 0.25);
    EXPECT_EQ(change->frame, 12u);
    value.header.type = clap::kEventParamMod;
    EXPECT_FALSE(parameterOf(value.header));
}

TEST(ClapWrapperTransport, FixedPointPositionsBecomeTheBridgesQuarterNotesAndFrames) {
    clap::EventTransport t{};
    t.flags = clap::kTransportHasTempo | clap::kTransportHasBeatsTimeline | clap::kTransportHasSecondsTimeline |
              clap::kTransportHasTimeSignature | clap::kTransportIsPlaying;
    t.tempo = 90.0;
    t.songPosBeats = 9 * clap::kBeatTimeFactor + clap::kBeatTimeFactor / 2;
    t.songPosSeconds = 6 * clap::kSecTimeFactor;
    t.tsigNum = 6;
    t.tsigDenom = 8;
    wrapping::PositionFollower follower(48000.0);
    follower.update(positionOf(t, 48000.0));
    const Transport at = follower.at(0);
    EXPECT_TRUE(at.playing);
    EXPECT_EQ(at.tempo, 90.0);
    EXPECT_EQ(at.ppqPosition, 9.5);
    EXPECT_EQ(at.barStartPosition, 9.0);  // bar 3 of 6/8 starts at quarter note 9
    EXPECT_EQ(at.samplePosition, 288000.0);
    EXPECT_EQ(follower.timeSigNumerator(), 6);
    EXPECT_EQ(follower.timeSigDenominator(), 8);
    // Half a second on at 90 quarter notes a minute.
    EXPECT_DOUBLE_EQ(follower.at(24000).ppqPosition, 10.25);

    // Stopped, and nothing else given: the rest stays as it was.
    follower.update(positionOf(clap::EventTransport{}, 48000.0));
    EXPECT_FALSE(follower.at(0).playing);
    EXPECT_EQ(follower.at(0).ppqPosition, 9.5);
    EXPECT_EQ(follower.timeSigDenominator(), 8);
}
