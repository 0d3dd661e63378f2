// Jumps to address 0 in processReplacing. Proves the fault location "null"
// with an "exec" access.
#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {};

void __cdecl processReplacing(AEffect*, float**, float**, std::int32_t) {
    void (*volatile target)() = nullptr;
    target();
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {});
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
