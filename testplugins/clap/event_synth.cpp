// An instrument whose output describes every input event it received and the
// transport, so that tests read them back from the audio. Three plug-ins that
// differ only in their note port: CLAP and MIDI preferring CLAP, CLAP and
// MIDI preferring MIDI, CLAP only.
//
// Outputs: the main stereo port and a six-channel port "Events"; on the slot
// that makes channels 0..7. Sample i of channels 0..5 describes event i:
//   0: type + 1 (0 = no event)   1: time   2: key, param id, expression id
//   or MIDI byte 0   3: velocity, value, or MIDI byte 1   4: note channel or
//   MIDI byte 2   5: the event's size field.
// Channel 6: 0 transport flags, 1 tempo, 2 bar number, 3 and 4 time
// signature, 5 event count, 6 steady time, 7 seconds position.
// Channel 7: samples 0..3 the song position in beats and 4..7 the bar start,
// each as four 16-bit pieces of the fixed-point value, lowest first.
#include "fixture.hpp"

using namespace fixture;

namespace {

class EventSynth final : public Base {
public:
    EventSynth(const Host* host, const PluginDescriptor* descriptor, std::uint32_t dialects, std::uint32_t preferred)
        : Base(host, descriptor) {
        inputs.clear();
        outputs = {PortSpec{2, kAudioPortIsMain, "Main"}, PortSpec{6, 0, "Events"}};
        noteDialects = dialects;
        preferredDialect = preferred;
    }

    std::int32_t process(const Process& process) override {
        float* out[8];
        for (int c = 0; c < 2; ++c) out[c] = process.audioOutputs[0].data32[c];
        for (int c = 0; c < 6; ++c) out[2 + c] = process.audioOutputs[1].data32[c];
        const std::uint32_t frames = process.framesCount;
        const std::uint32_t count = process.inEvents->size(process.inEvents);
        for (std::uint32_t i = 0; i < count && i < frames; ++i) describe(*process.inEvents->get(process.inEvents, i), out, i);
        if (frames >= 8 && process.transport) describeTransport(*process.transport, count, process.steadyTime, out);
        return kProcessContinue;
    }

private:
    static void describe(const EventHeader& event, float* const* out, std::uint32_t i) {
        out[0][i] = static_cast<float>(event.type + 1);
        out[1][i] = static_cast<float>(event.time);
        out[5][i] = static_cast<float>(event.size);
        switch (event.type) {
        case kEventNoteOn:
        case kEventNoteOff: {
            const auto& note = reinterpret_cast<const EventNote&>(event);
            out[2][i] = note.key;
            out[3][i] = static_cast<float>(note.velocity);
            out[4][i] = note.channel;
            break;
        }
        case kEventParamValue: {
            const auto& param = reinterpret_cast<const EventParamValue&>(event);
            out[2][i] = static_cast<float>(param.paramId);
            out[3][i] = static_cast<float>(param.value);
            break;
        }
        case kEventNoteExpression: {
            const auto& expression = reinterpret_cast<const EventNoteExpression&>(event);
            out[2][i] = static_cast<float>(expression.expressionId);
            out[3][i] = static_cast<float>(expression.value);
            break;
        }
        case kEventMidi: {
            const auto& midi = reinterpret_cast<const EventMidi&>(event);
            out[2][i] = midi.data[0];
            out[3][i] = midi.data[1];
            out[4][i] = midi.data[2];
            break;
        }
        default: break;
        }
    }

    static void pieces(float* channel, std::int64_t value) {
        const auto bits = static_cast<std::uint64_t>(value);
        for (int k = 0; k < 4; ++k) channel[k] = static_cast<float>((bits >> (16 * k)) & 0xFFFF);
    }

    static void describeTransport(const EventTransport& t, std::uint32_t count, std::int64_t steadyTime,
                                  float* const* out) {
        out[6][0] = static_cast<float>(t.flags);
        out[6][1] = static_cast<float>(t.tempo);
        out[6][2] = static_cast<float>(t.barNumber);
        out[6][3] = t.tsigNum;
        out[6][4] = t.tsigDenom;
        out[6][5] = static_cast<float>(count);
        out[6][6] = static_cast<float>(steadyTime);
        out[6][7] = static_cast<float>(static_cast<double>(t.songPosSeconds) / static_cast<double>(kSecTimeFactor));
        pieces(out[7], t.songPosBeats);
        pieces(out[7] + 4, t.barStart);
    }
};

const PluginDescriptor kPrefersClap =
    descriptor("ostrevane.fixture.events.clap", "Events (CLAP notes)", kInstrumentFeatures);
const PluginDescriptor kPrefersMidi =
    descriptor("ostrevane.fixture.events.midi", "Events (MIDI notes)", kInstrumentFeatures);
const PluginDescriptor kClapOnly =
    descriptor("ostrevane.fixture.events.clap-only", "Events (CLAP only)", kInstrumentFeatures);

}  // namespace

const PluginDescriptor* const fixture::kDescriptors[] = {&kPrefersClap, &kPrefersMidi, &kClapOnly};
const std::uint32_t fixture::kDescriptorCount = 3;
Base* fixture::create(const Host* host, const PluginDescriptor* d) {
    const std::uint32_t both = kNoteDialectClap | kNoteDialectMidi;
    if (d == &kPrefersMidi) return new EventSynth(host, d, both, kNoteDialectMidi);
    if (d == &kClapOnly) return new EventSynth(host, d, kNoteDialectClap, kNoteDialectClap);
    return new EventSynth(host, d, both, kNoteDialectClap);
}
