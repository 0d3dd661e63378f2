// Crashes where and how crash_spec.hpp says: "load" in its entry point,
// "process" in processReplacing, "show" in effEditOpen, "setrate" in
// effSetSampleRate, "savestate" in effGetChunk, "loadstate" in effSetChunk,
// "paraminfo" in effGetParamName. Otherwise it passes its input through.
#include "fixture.hpp"

#include "../crash_spec.hpp"

using namespace fixture;

namespace {

struct State {
    // Copied in by the entry point before the host gets the effect, so the dispatcher and
    // processReplacing act on one reading of the spec.
    crashspec::Spec spec;
    bool threadStarted = false;
    ERect rect{0, 0, 100, 100};
    // Four bytes with no terminator, so effGetChunk reports its size as 4.
    char chunk[4] = {'O', 'K', 'A', 'Y'};
};

State& stateOf(AEffect* effect) { return instanceOf<State>(effect).state; }

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    State& state = stateOf(effect);
    switch (opcode) {
    case effEditGetRect:
        *static_cast<ERect**>(ptr) = &state.rect;
        return 1;
    // No child window is created here; 1 is returned whenever crashAt comes back.
    case effEditOpen:
        crashspec::crashAt(state.spec, "show");
        return 1;
    case effSetSampleRate:
        // opt is a float, so the trigger rate is narrowed to float too before the exact
        // comparison; other rates never reach crashAt.
        if (opt == static_cast<float>(crashspec::kTriggerRate)) crashspec::crashAt(state.spec, "setrate");
        return 0;
    case effGetChunk:
        // Runs before ptr is written, so a crash here leaves the host without a chunk pointer.
        crashspec::crashAt(state.spec, "savestate");
        *static_cast<void**>(ptr) = state.chunk;
        return sizeof state.chunk;
    case effSetChunk:
        crashspec::crashAt(state.spec, "loadstate");
        return 1;
    case effGetParamName:
        crashspec::crashAt(state.spec, "paraminfo");
        copyText(ptr, "Level");
        return 0;
    default:
        return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
    }
}

void __cdecl processReplacing(AEffect* effect, float** inputs, float** outputs, std::int32_t frames) {
    State& state = stateOf(effect);
    crashspec::crashAt(state.spec, "process");
    if (state.spec.at("thread") && !state.threadStarted) {
        // Set before the call, so that later blocks do not start the thread crash again.
        state.threadStarted = true;
        crashspec::crashOnOwnThread(state.spec);
    }
    for (int c = 0; c < 2; ++c)
        for (std::int32_t i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i];
}

}  // namespace

// The spec is read first because "load" has to crash before any instance is made.
FIXTURE_ENTRY {
    const crashspec::Spec spec = crashspec::read();
    crashspec::crashAt(spec, "load");
    auto& instance = makeInstance<State>(
        host, {.params = 1, .flags = effFlagsCanReplacing | effFlagsHasEditor | effFlagsProgramChunks});
    instance.state.spec = spec;
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
