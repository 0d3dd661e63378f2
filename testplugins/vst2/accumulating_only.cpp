// Offers only the legacy accumulating `process` routine, which adds its input
// to its output. Proves that the host falls back to it (on zeroed outputs, so
// the result equals the input).
#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {};

void __cdecl process(AEffect*, float** inputs, float** outputs, std::int32_t frames) {
    for (int c = 0; c < 2; ++c)
        for (std::int32_t i = 0; i < frames; ++i) outputs[c][i] += inputs[c][i];
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.flags = 0});
    instance.effect.process = process;
    return &instance.effect;
}
