// Crashes in effOpen, after a valid entry point. Proves that a crash in a
// dispatcher call during loading is caught and reported as FAULTED.
#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {};

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    if (opcode == effOpen) {
        volatile int* volatile nowhere = nullptr;
        return *nowhere;
    }
    return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
}

void __cdecl processReplacing(AEffect*, float**, float**, std::int32_t) {}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {});
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
