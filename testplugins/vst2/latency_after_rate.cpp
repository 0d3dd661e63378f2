// Its latency follows the sample rate: on effSetSampleRate it sets
// initialDelay = rate / 1000 (48 at 48000 Hz) and calls audioMasterIOChanged.
// Proves latency publication after loading and after a rate change. Passes its
// input through.
#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {};

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    if (opcode != effSetSampleRate) return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
    effect->initialDelay = static_cast<std::int32_t>(opt / 1000.0f);
    instanceOf<State>(effect).host(effect, audioMasterIOChanged, 0, 0, nullptr, 0.0f);
    return 0;
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {});
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = passThroughStereo;
    return &instance.effect;
}
