// Gain: stereo in, stereo out, one parameter; its name is "Gain". Proves plain
// processing and parameter/state round trips. Rule: out = in * 2 * gain, so the default gain
// 0.5 passes the input through exactly and gain 0.25 halves it exactly.
#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {
    float gain = 0.5f;
};

void __cdecl processReplacing(AEffect* effect, float** inputs, float** outputs, std::int32_t frames) {
    const float factor = 2.0f * instanceOf<State>(effect).state.gain;
    for (int c = 0; c < 2; ++c)
        for (std::int32_t i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i] * factor;
}

void __cdecl setParameter(AEffect* effect, std::int32_t index, float value) {
    if (index == 0) instanceOf<State>(effect).state.gain = value;
}

float __cdecl getParameter(AEffect* effect, std::int32_t index) {
    return index == 0 ? instanceOf<State>(effect).state.gain : 0.0f;
}

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    if ((opcode == effGetParamName && index == 0) || opcode == effGetEffectName) {
        copyText(ptr, "Gain");
        return 1;
    }
    return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.params = 1});
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = processReplacing;
    instance.effect.setParameter = setParameter;
    instance.effect.getParameter = getParameter;
    return &instance.effect;
}
