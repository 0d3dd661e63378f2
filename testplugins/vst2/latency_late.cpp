// Reports its latency only once audio runs, as many real plug-ins do:
// initialDelay is 0 at load; in its first processed block it becomes 1000, and
// in the first block after it has processed 10000 frames, 1500 (each time
// announced with audioMasterIOChanged from processReplacing). Its stereo
// output is its input delayed by exactly the latency it reports from the
// first block on. Proves that a host takes the latency after a first block
// and follows later changes.
#include "fixture.hpp"

using namespace fixture;

namespace {

constexpr std::int32_t kFirstLatency = 1000;
constexpr std::int32_t kLaterLatency = 1500;
constexpr std::int64_t kFramesBeforeChange = 10000;
constexpr std::int32_t kLineFrames = 2048;  // a power of two above both latencies

struct State {
    float line[2][kLineFrames] = {};
    std::int32_t head = 0;
    std::int64_t processed = 0;
};

void report(Instance<State>& instance, std::int32_t latency) {
    instance.effect.initialDelay = latency;
    instance.host(&instance.effect, audioMasterIOChanged, 0, 0, nullptr, 0.0f);
}

void __cdecl processReplacing(AEffect* effect, float** inputs, float** outputs, std::int32_t frames) {
    auto& instance = instanceOf<State>(effect);
    State& state = instance.state;
    if (state.processed == 0) report(instance, kFirstLatency);
    if (state.processed >= kFramesBeforeChange && effect->initialDelay != kLaterLatency) report(instance, kLaterLatency);
    const std::int32_t delay = effect->initialDelay;
    for (std::int32_t i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            state.line[c][state.head] = inputs[c][i];
            outputs[c][i] = state.line[c][(state.head - delay) & (kLineFrames - 1)];
        }
        state.head = (state.head + 1) & (kLineFrames - 1);
    }
    state.processed += frames;
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {});
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
