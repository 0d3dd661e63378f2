// One input, one output, passed through unchanged. Proves what a host feeds a
// mono plug-in from a stereo file.
#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {};

void __cdecl processReplacing(AEffect*, float** inputs, float** outputs, std::int32_t frames) {
    std::memcpy(outputs[0], inputs[0], sizeof(float) * frames);
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.inputs = 1, .outputs = 1});
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
