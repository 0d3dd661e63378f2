// Has neither processReplacing nor process. Proves that the host then passes
// input channels 0 and 1 through and leaves the other outputs silent.
#include "fixture.hpp"

using namespace fixture;

namespace {
struct State {};
}  // namespace

FIXTURE_ENTRY {
    return &makeInstance<State>(host, {.flags = 0}).effect;
}
