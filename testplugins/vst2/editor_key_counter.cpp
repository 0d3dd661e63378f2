// An editor that counts the key presses it receives: a 200 x 150 child window
// that takes the keyboard focus when clicked, as editors with text fields do,
// and counts WM_KEYDOWN messages. Output 0 carries the number of space-bar
// presses received, output 1 the number of all other presses. Proves that the
// space bar goes to the host and never to the plug-in, while other keys do
// reach the plug-in.
#include "child_editor.hpp"

#include <atomic>

using namespace fixture;

namespace {

struct State {
    ERect rect{0, 0, 150, 200};
    HWND window = nullptr;
    std::atomic<int> spaces{0};  // written by the editor's thread, read by the audio thread
    std::atomic<int> others{0};
};

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State* state = ownerOf<State>(window);
    switch (message) {
    case WM_LBUTTONDOWN:
        SetFocus(window);
        return 0;
    case WM_KEYDOWN:
        if (state) (wParam == VK_SPACE ? state->spaces : state->others).fetch_add(1);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    if (const auto answer = childEditorOpcode(instanceOf<State>(effect).state, opcode, ptr,
                                              L"OstrevaneFixtureKeyCounter", windowProcedure))
        return *answer;
    return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
}

void __cdecl processReplacing(AEffect* effect, float**, float** outputs, std::int32_t frames) {
    State& state = instanceOf<State>(effect).state;
    fill(outputs[0], frames, static_cast<float>(state.spaces.load()));
    fill(outputs[1], frames, static_cast<float>(state.others.load()));
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.flags = effFlagsCanReplacing | effFlagsHasEditor});
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
