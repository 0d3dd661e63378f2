// Declares an initialDelay of -5. Proves that a negative latency is published
// as 0 while the load line still shows -5. Passes its input through.
#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {};

void __cdecl processReplacing(AEffect*, float** inputs, float** outputs, std::int32_t frames) {
    for (int c = 0; c < 2; ++c) std::memcpy(outputs[c], inputs[c], sizeof(float) * frames);
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.initialDelay = -5});
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
