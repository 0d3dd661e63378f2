// Plays a constant 0.5 on both outputs while its parameter 0 ("Play") is at
// 0.5 or more, and below that returns from processReplacing without touching
// its outputs, as plug-ins with nothing to play often do. Proves that such a
// block is silence, not what the plug-in wrote into the same buffer before.
#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {
    float play = 1.0f;
};

void __cdecl processReplacing(AEffect* effect, float**, float** outputs, std::int32_t frames) {
    if (instanceOf<State>(effect).state.play < 0.5f) return;
    for (int c = 0; c < 2; ++c)
        for (std::int32_t i = 0; i < frames; ++i) outputs[c][i] = 0.5f;
}

void __cdecl setParameter(AEffect* effect, std::int32_t index, float value) {
    if (index == 0) instanceOf<State>(effect).state.play = value;
}

float __cdecl getParameter(AEffect* effect, std::int32_t index) {
    return index == 0 ? instanceOf<State>(effect).state.play : 0.0f;
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.params = 1});
    instance.effect.processReplacing = processReplacing;
    instance.effect.setParameter = setParameter;
    instance.effect.getParameter = getParameter;
    return &instance.effect;
}
