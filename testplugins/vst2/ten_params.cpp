// Ten parameters that record what reaches them. Proves that a parameter change
// for an index out of range (e.g. 12) is dropped: output 0 holds the number of
// setParameter calls received so far, output 1 the last index received (-1
// before any).
#include "fixture.hpp"

#include <cstdio>

using namespace fixture;

namespace {

struct State {
    float values[10] = {};
    int calls = 0;
    int lastIndex = -1;
};

void __cdecl setParameter(AEffect* effect, std::int32_t index, float value) {
    State& state = instanceOf<State>(effect).state;
    ++state.calls;
    state.lastIndex = index;
    if (index >= 0 && index < 10) state.values[index] = value;
}

float __cdecl getParameter(AEffect* effect, std::int32_t index) {
    return index >= 0 && index < 10 ? instanceOf<State>(effect).state.values[index] : 0.0f;
}

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    if (opcode == effGetParamName && index >= 0 && index < 10) {
        char name[8];
        std::snprintf(name, sizeof name, "P%d", static_cast<int>(index));
        copyText(ptr, name);
        return 1;
    }
    return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
}

void __cdecl processReplacing(AEffect* effect, float**, float** outputs, std::int32_t frames) {
    const State& state = instanceOf<State>(effect).state;
    fill(outputs[0], frames, static_cast<float>(state.calls));
    fill(outputs[1], frames, static_cast<float>(state.lastIndex));
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.params = 10});
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = processReplacing;
    instance.effect.setParameter = setParameter;
    instance.effect.getParameter = getParameter;
    return &instance.effect;
}
