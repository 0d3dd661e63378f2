// Declares an initialDelay of -5. Proves that a negative latency is published
// as 0 while the load line still shows -5. Passes its input through.
#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {};

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.initialDelay = -5});
    instance.effect.processReplacing = passThroughStereo;
    return &instance.effect;
}
