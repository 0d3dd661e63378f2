// Crashes in processReplacing by reading address 0. Proves that a crash during
// block processing is caught, reported with this module's name and offset and
// "(read @0x0)", and ends only this instance.
#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {};

void __cdecl processReplacing(AEffect*, float**, float** outputs, std::int32_t) {
    volatile float* volatile nowhere = nullptr;
    outputs[0][0] = *nowhere;
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {});
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
