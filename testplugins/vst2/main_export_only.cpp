// Exports its entry point only under the old name "main" (see the .def file).
// Proves the loader's fallback to that name. Passes its input through.
#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {};

}  // namespace

// C++ reserves the name main, so the export is renamed by the .def file.
extern "C" AEffect* __cdecl fixtureEntry(AudioMasterCallback host) {
    auto& instance = makeInstance<State>(host, {});
    instance.effect.processReplacing = passThroughStereo;
    return &instance.effect;
}
