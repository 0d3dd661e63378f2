// Has an editor (effFlagsHasEditor) of 320 x 240: effEditGetRect reports that
// size and effEditOpen puts a plain child window of that size into the host's
// window. Proves editor availability and the editor open and close calls.
// Passes its input through.
#include "fixture.hpp"

#include <windows.h>

using namespace fixture;

namespace {

struct State {
    ERect rect{0, 0, 240, 320};
    HWND window = nullptr;
};

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    State& state = instanceOf<State>(effect).state;
    switch (opcode) {
    case effEditGetRect:
        *static_cast<ERect**>(ptr) = &state.rect;
        return 1;
    case effEditOpen:
        state.window = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 320, 240,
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
