// Passes its stereo input through for 4096 frames, then reads address 0 in the
// block after. Proves that a host keeps what was rendered before a crash.
#include "fixture.hpp"

using namespace fixture;

namespace {

constexpr std::int64_t kFramesBeforeCrash = 4096;

struct State {
    std::int64_t framesDone = 0;
};

void __cdecl processReplacing(AEffect* effect, float** inputs, float** outputs, std::int32_t frames) {
    State& state = instanceOf<State>(effect).state;
    if (state.framesDone >= kFramesBeforeCrash) {
        float* volatile nowhere = nullptr;
        outputs[0][0] = *nowhere;
    }
    for (int c = 0; c < 2; ++c) std::memcpy(outputs[c], inputs[c], sizeof(float) * frames);
    state.framesDone += frames;
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {});
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
