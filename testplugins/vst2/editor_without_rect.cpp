// Has an editor, but effEditGetRect never gives a rectangle (it leaves the
// pointer null and answers 0), before or after opening; effEditOpen puts a
// plain child window into the host's window. Proves the fallback window size
// and the published size 0 x 0. Passes its input through.
#include "fixture.hpp"

#include <windows.h>

using namespace fixture;

namespace {

struct State {
    HWND window = nullptr;
};

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    State& state = instanceOf<State>(effect).state;
    switch (opcode) {
    case effEditGetRect:
        return 0;
    case effEditOpen:
        state.window = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 64, 64,
                                       static_cast<HWND>(ptr), nullptr, nullptr, nullptr);
        return state.window != nullptr;
    case effEditClose:
        return closeEditorWindow(state.window);
    default:
        return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
    }
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.flags = effFlagsCanReplacing | effFlagsHasEditor});
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = passThroughStereo;
    return &instance.effect;
}
