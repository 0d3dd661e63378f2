// A GDI editor that paints itself in one solid colour, RGB 0x2E8B57, at 300 x
// 200, which effEditGetRect reports before and after opening. A left click
// asks the host for 420 x 260 through audioMasterSizeWindow and takes that
// size. Proves that an embedded editor is drawn, at its size, and that a
// resize request travels to the host. Passes its input through.
#include "child_editor.hpp"

using namespace fixture;

namespace {

constexpr COLORREF kColour = RGB(0x2E, 0x8B, 0x57);
constexpr short kWidth = 300;
constexpr short kHeight = 200;
constexpr short kGrownWidth = 420;
constexpr short kGrownHeight = 260;

struct State {
    ERect rect{0, 0, kHeight, kWidth};
    HWND window = nullptr;
    AEffect* effect = nullptr;
    AudioMasterCallback host = nullptr;

    COLORREF colour() const { return kColour; }
    void clicked() {
        if (rect.right == kGrownWidth) return;
        rect = ERect{0, 0, kGrownHeight, kGrownWidth};
        SetWindowPos(window, nullptr, 0, 0, kGrownWidth, kGrownHeight, SWP_NOMOVE | SWP_NOZORDER);
        host(effect, audioMasterSizeWindow, kGrownWidth, kGrownHeight, nullptr, 0.0f);
    }
};

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    if (const auto answer = childEditorOpcode(instanceOf<State>(effect).state, opcode, ptr,
                                              L"OstrevaneFixtureSolidColour", solidWindowProcedure<State>))
        return *answer;
    return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.flags = effFlagsCanReplacing | effFlagsHasEditor});
    instance.state.effect = &instance.effect;
    instance.state.host = host;
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = passThroughStereo;
    return &instance.effect;
}
