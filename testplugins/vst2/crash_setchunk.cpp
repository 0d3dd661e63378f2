// A chunk plug-in that saves fine (the 4-byte chunk "CRSH") but crashes in
// effSetChunk. Proves that a crash during LOADSTATE faults the instance.
#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {
    char chunk[4] = {'C', 'R', 'S', 'H'};
};

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    if (opcode == effGetChunk) {
        *static_cast<void**>(ptr) = instanceOf<State>(effect).state.chunk;
        return 4;
    }
    if (opcode == effSetChunk) {
        volatile int* volatile nowhere = nullptr;
        return *nowhere;
    }
    return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
}

void __cdecl processReplacing(AEffect*, float**, float**, std::int32_t) {}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.flags = effFlagsCanReplacing | effFlagsProgramChunks});
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
