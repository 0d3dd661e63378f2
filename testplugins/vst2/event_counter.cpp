// Reports the MIDI list of the last effProcessEvents before each block:
// output 0 holds the number of events, output 1 the status byte and output 2
// the deltaFrames of the last event (-1 without events). Proves that at most
// 256 events are read from a slot, whatever its eventCount says.
#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {
    float count = 0.0f;
    float lastStatus = -1.0f;
    float lastDelta = -1.0f;
};

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    if (opcode != effProcessEvents) return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
    State& state = instanceOf<State>(effect).state;
    const auto* events = static_cast<const VstEvents*>(ptr);
    VstEvent* const* list = events->events;
    state.count = static_cast<float>(events->numEvents);
    if (events->numEvents > 0) {
        const auto* last = reinterpret_cast<const VstMidiEvent*>(list[events->numEvents - 1]);
        state.lastStatus = static_cast<unsigned char>(last->midiData[0]);
        state.lastDelta = static_cast<float>(last->deltaFrames);
    }
    return 1;
}

void __cdecl processReplacing(AEffect* effect, float**, float** outputs, std::int32_t frames) {
    State& state = instanceOf<State>(effect).state;
    fill(outputs[0], frames, state.count);
    fill(outputs[1], frames, state.lastStatus);
    fill(outputs[2], frames, state.lastDelta);
    state = State{};
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.inputs = 0, .outputs = 3, .flags = effFlagsCanReplacing | effFlagsIsSynth});
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
