// The editor opcodes of a VST2 fixture whose editor is one child window of
// its own class (common/editor_window.hpp): the state's `rect` and `window`
// serve effEditGetRect, effEditOpen and effEditClose.
#pragma once

#include <optional>

#include "common/editor_window.hpp"
#include "fixture.hpp"

namespace fixture {

// The answer to an editor opcode; empty for any other opcode.
template <class State>
std::optional<std::intptr_t> childEditorOpcode(State& state, std::int32_t opcode, void* ptr, const wchar_t* className,
                                               WNDPROC procedure) {
    switch (opcode) {
    case effEditGetRect:
        *static_cast<ERect**>(ptr) = &state.rect;
        return 1;
    case effEditOpen:
        state.window = createEditorChild(className, procedure, static_cast<HWND>(ptr), state.rect.right,
                                         state.rect.bottom, &state);
        return state.window != nullptr;
    case effEditClose:
        return closeEditorWindow(state.window);
    default:
        return std::nullopt;
    }
}

}  // namespace fixture
