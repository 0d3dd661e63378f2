// Delays its stereo input by exactly 64 frames and reports initialDelay = 64.
// Proves latency compensation in a host: with the first 64 output frames
// dropped, the output equals the input sample for sample.
#include "fixture.hpp"

using namespace fixture;

namespace {

constexpr std::int32_t kDelay = 64;

struct State {
    float line[2][kDelay] = {};  // the last kDelay input frames per channel
    std::int32_t head = 0;
};

void __cdecl processReplacing(AEffect* effect, float** inputs, float** outputs, std::int32_t frames) {
    State& state = instanceOf<State>(effect).state;
    for (std::int32_t i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            float in = inputs[c][i];
            outputs[c][i] = state.line[c][state.head];
            state.line[c][state.head] = in;
        }
        state.head = (state.head + 1) % kDelay;
    }
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.initialDelay = kDelay});
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
