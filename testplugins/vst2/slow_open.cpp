// Takes a minute to open (effOpen sleeps), like a plug-in that hangs in its
// start-up. Proves that a host can be interrupted while it loads one, without
// waiting for it and without leaving anything behind.
#include "fixture.hpp"

#include <windows.h>

using namespace fixture;

namespace {

struct State {};

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    if (opcode == effOpen) Sleep(60000);
    return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {});
    instance.effect.dispatcher = dispatcher;
    return &instance.effect;
}
