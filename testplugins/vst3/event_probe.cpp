// An instrument whose output spells out what it received, so that tests read
// it back from the audio. Left channel: the event count, then per event its
// type, pitch, velocity and sample offset. Right channel: tempo, project time
// in quarter notes, bar position, project time in samples, state flags, time
// signature, sample rate, then the parameter queues (count, then per queue its
// id, point count and (offset, value) points). Its controller maps CC 1 to
// parameter 1 and pitch bend to parameter 2 through IMidiMapping.
#include "fixture.hpp"

namespace {

using namespace ostrevane::vst3;

// The event layout that plug-ins built with the SDK's own headers use: on
// 32-bit Windows the note-expression events are 4-byte packed, which starts
// the union at 20 and makes an event 40 bytes; 24 and 48 on 64-bit. The
// bridge copies whole events of its own declaration into ours.
constexpr bool kWin32 = sizeof(void*) == 4;
static_assert(sizeof(Event) == (kWin32 ? 40 : 48) && alignof(Event) == 8);
static_assert(offsetof(Event, type) == 18);
static_assert(offsetof(Event, noteOn) == (kWin32 ? 20 : 24) && offsetof(Event, noteOff) == (kWin32 ? 20 : 24));
static_assert(offsetof(NoteOnEvent, pitch) == 2 && offsetof(NoteOnEvent, velocity) == 8);
static_assert(offsetof(NoteOffEvent, pitch) == 2 && offsetof(NoteOffEvent, velocity) == 4);

struct Writer {
    float* channel;
    std::int32_t size;
    std::int32_t at = 0;
    void put(double value) {
        if (at < size) channel[at] = static_cast<float>(value);
        ++at;
    }
};

void renderProbe(fixture::Processor&, ProcessData& data) {
    if (data.numOutputs < 1 || data.outputs[0].numChannels < 2) return;
    Writer left{data.outputs[0].channelBuffers32[0], data.numSamples};
    Writer right{data.outputs[0].channelBuffers32[1], data.numSamples};
    for (std::int32_t i = 0; i < data.numSamples; ++i) left.channel[i] = right.channel[i] = 0.0f;

    IEventList* events = data.inputEvents;
    const std::int32_t count = events ? events->getEventCount() : -1;
    left.put(count);
    for (std::int32_t i = 0; i < count; ++i) {
        Event event{};
        if (events->getEvent(i, &event) != kResultOk) continue;
        left.put(event.type);
        if (event.type == kNoteOnEvent) {
            left.put(event.noteOn.pitch);
            left.put(event.noteOn.velocity);
        } else {
            left.put(event.noteOff.pitch);
            left.put(event.noteOff.velocity);
        }
        left.put(event.sampleOffset);
    }

    const ProcessContext* context = data.processContext;
    if (context) {
        right.put(context->tempo);
        right.put(context->projectTimeMusic);
        right.put(context->barPositionMusic);
        right.put(static_cast<double>(context->projectTimeSamples));
        right.put(context->state);
        right.put(context->timeSigNumerator);
        right.put(context->timeSigDenominator);
        right.put(context->sampleRate);
    } else {
        for (int i = 0; i < 8; ++i) right.put(-1);
    }
    IParameterChanges* changes = data.inputParameterChanges;
    const std::int32_t queues = changes ? changes->getParameterCount() : 0;
    right.put(queues);
    for (std::int32_t q = 0; q < queues; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        right.put(queue->getParameterId());
        right.put(queue->getPointCount());
        for (std::int32_t p = 0; p < queue->getPointCount(); ++p) {
            std::int32_t offset = 0;
            double value = 0;
            queue->getPoint(p, &offset, &value);
            right.put(offset);
            right.put(value);
        }
    }
}

}  // namespace

const fixture::Description& fixture::description() {
    static const Description d = [] {
        Description d;
        d.journal = "event_probe";
        d.className = "Event Probe";
        d.inputs = {};
        d.eventInputs = 1;
        d.midiMapping = true;
        d.params = {{1, u"Modulation", 0.0}, {2, u"Bend", 0.5}, {3, u"Cutoff", 0.5}};
        d.render = renderProbe;
        return d;
    }();
    return d;
}
