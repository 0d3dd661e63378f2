// Three parameters whose names contain tabs ("Alpha\tOne", "Be\tta", "Gamma"),
// defaults 0.25, 0.5 and 0.75, no chunks. Proves the parameter list state
// ("OPF0" with three values) and that tabs in names become blanks in the
// parameter text. Outputs 0 and 1 hold parameters 0 and 1.
#include "fixture.hpp"

using namespace fixture;

namespace {

const char* const names[3] = {"Alpha\tOne", "Be\tta", "Gamma"};

struct State {
    float values[3] = {0.25f, 0.5f, 0.75f};
};

void __cdecl setParameter(AEffect* effect, std::int32_t index, float value) {
    if (index >= 0 && index < 3) instanceOf<State>(effect).state.values[index] = value;
}

float __cdecl getParameter(AEffect* effect, std::int32_t index) {
    return index >= 0 && index < 3 ? instanceOf<State>(effect).state.values[index] : 0.0f;
}

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    if (opcode == effGetParamName && index >= 0 && index < 3) {
        copyText(ptr, names[index]);
        return 1;
    }
    return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
}

void __cdecl processReplacing(AEffect* effect, float**, float** outputs, std::int32_t frames) {
    const State& state = instanceOf<State>(effect).state;
    fill(outputs[0], frames, state.values[0]);
    fill(outputs[1], frames, state.values[1]);
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.params = 3});
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = processReplacing;
    instance.effect.setParameter = setParameter;
    instance.effect.getParameter = getParameter;
    return &instance.effect;
}
