// Its entry point returns an effect record without the VstP magic. Proves that
// such a library is refused with a plain load failure.
#include "fixture.hpp"

using namespace fixture;

namespace {
struct State {};
}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {});
    instance.effect.magic = 0;
    return &instance.effect;
}
