// An editor that moves a parameter the way a knob does: one parameter,
// "Level" (0.5 at first), scales the stereo input. The GDI editor, 200 x 120
// in RGB 0x8B2E57, sets Level to 0.75 on a left click and tells the host with
// audioMasterBeginEdit, audioMasterAutomate and audioMasterEndEdit, from the
// editor's thread. Proves that a move made in the editor reaches the host.
#include "child_editor.hpp"

using namespace fixture;

namespace {

constexpr COLORREF kColour = RGB(0x8B, 0x2E, 0x57);
constexpr float kClickedLevel = 0.75f;

struct State {
    ERect rect{0, 0, 120, 200};
    HWND window = nullptr;
    AEffect* effect = nullptr;
    AudioMasterCallback host = nullptr;
    float level = 0.5f;

    COLORREF colour() const { return kColour; }
    void clicked() {
        level = kClickedLevel;
        host(effect, audioMasterBeginEdit, 0, 0, nullptr, 0.0f);
        host(effect, audioMasterAutomate, 0, 0, nullptr, level);
        host(effect, audioMasterEndEdit, 0, 0, nullptr, 0.0f);
    }
};

void __cdecl setParameter(AEffect* effect, std::int32_t index, float value) {
    if (index == 0) instanceOf<State>(effect).state.level = value;
}

float __cdecl getParameter(AEffect* effect, std::int32_t index) {
    return index == 0 ? instanceOf<State>(effect).state.level : 0.0f;
}

void __cdecl processReplacing(AEffect* effect, float** inputs, float** outputs, std::int32_t frames) {
    const float level = instanceOf<State>(effect).state.level;
    for (int c = 0; c < 2; ++c)
        for (std::int32_t i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i] * level;
}

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    if (opcode == effGetParamName) {
        copyText(ptr, index == 0 ? "Level" : "");
        return 1;
    }
    if (const auto answer = childEditorOpcode(instanceOf<State>(effect).state, opcode, ptr,
                                              L"OstrevaneFixtureLevelKnob", solidWindowProcedure<State>))
        return *answer;
    return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.params = 1, .flags = effFlagsCanReplacing | effFlagsHasEditor});
    instance.state.effect = &instance.effect;
    instance.state.host = host;
    instance.effect.dispatcher = dispatcher;
    instance.effect.setParameter = setParameter;
    instance.effect.getParameter = getParameter;
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
