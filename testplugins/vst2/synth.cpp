// Synth: no inputs, two outputs, effFlagsIsSynth. Proves that MIDI events
// arrive at their exact frames: from the frame of a note-on the outputs hold
// velocity/127, from the frame of a note-off (or note-on with velocity 0) they
// hold 0; the level carries over from block to block.
#include "fixture.hpp"

using namespace fixture;

namespace {

struct Edge {
    std::int32_t frame;
    float level;
};

struct State {
    float level = 0.0f;
    Edge edges[64];
    int edgeCount = 0;
};

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    if (opcode != effProcessEvents) return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
    State& state = instanceOf<State>(effect).state;
    const auto* events = static_cast<const VstEvents*>(ptr);
    // The list is declared with two slots but really holds numEvents.
    VstEvent* const* list = events->events;
    for (std::int32_t i = 0; i < events->numEvents && state.edgeCount < 64; ++i) {
        if (list[i]->type != kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(list[i]);
        const int status = static_cast<unsigned char>(midi->midiData[0]) & 0xF0;
        const int velocity = static_cast<unsigned char>(midi->midiData[2]);
        if (status == 0x90 || status == 0x80) {
            const float level = status == 0x90 ? velocity / 127.0f : 0.0f;
            state.edges[state.edgeCount++] = {midi->deltaFrames, level};
        }
    }
    return 1;
}

void __cdecl processReplacing(AEffect* effect, float**, float** outputs, std::int32_t frames) {
    State& state = instanceOf<State>(effect).state;
    int next = 0;
    for (std::int32_t i = 0; i < frames; ++i) {
        while (next < state.edgeCount && state.edges[next].frame <= i) state.level = state.edges[next++].level;
        outputs[0][i] = state.level;
        outputs[1][i] = state.level;
    }
    while (next < state.edgeCount) state.level = state.edges[next++].level;
    state.edgeCount = 0;
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(
        host, {.inputs = 0, .outputs = 2, .flags = effFlagsCanReplacing | effFlagsIsSynth});
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
