// A chunk plug-in (effFlagsProgramChunks) whose effGetChunk misbehaves,
// chosen by its parameter 0 (set through the host's parameter ring):
//  below 0.5: it crashes (reads address 0);
//  0.5 and above: it claims a chunk of the largest size a pointer-sized
//  result can hold.
// Proves that SAVESTATE fails the command only and the instance keeps
// processing. Passes its input through.
#include "fixture.hpp"

#include <climits>

using namespace fixture;

namespace {

struct State {
    float mode = 0.0f;
    char chunk[4] = {'B', 'A', 'D', '!'};
};

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    State& state = instanceOf<State>(effect).state;
    if (opcode == effGetChunk) {
        if (state.mode < 0.5f) {
            volatile int* volatile nowhere = nullptr;
            return *nowhere;
        }
        *static_cast<void**>(ptr) = state.chunk;
        return INTPTR_MAX;
    }
    return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
}

void __cdecl setParameter(AEffect* effect, std::int32_t index, float value) {
    if (index == 0) instanceOf<State>(effect).state.mode = value;
}

float __cdecl getParameter(AEffect* effect, std::int32_t index) {
    return index == 0 ? instanceOf<State>(effect).state.mode : 0.0f;
}

void __cdecl processReplacing(AEffect*, float** inputs, float** outputs, std::int32_t frames) {
    for (int c = 0; c < 2; ++c)
        for (std::int32_t i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i];
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(
        host, {.params = 1, .flags = effFlagsCanReplacing | effFlagsProgramChunks});
    instance.effect.dispatcher = dispatcher;
    instance.effect.setParameter = setParameter;
    instance.effect.getParameter = getParameter;
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
