// Takes 300 ms to change its sample rate (effSetSampleRate sleeps), so that
// blocks arrive while the host's SETRATE holds the pause. Passes its input
// through.
#include "fixture.hpp"

#include <windows.h>

using namespace fixture;

namespace {

struct State {};

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    if (opcode == effSetSampleRate) Sleep(300);
    return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
}

void __cdecl processReplacing(AEffect*, float** inputs, float** outputs, std::int32_t frames) {
    for (int c = 0; c < 2; ++c)
        for (std::int32_t i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i];
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {});
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
