// Loads and processes normally (output = input + 1), but crashes inside
// effEditOpen after creating its child window, as an editor whose toolkit
// fails half-way would. Proves that a crash while opening costs the editor,
// not the instance: its audio goes on.
#include "fixture.hpp"

#include <windows.h>

using namespace fixture;

namespace {

struct State {
    ERect rect{0, 0, 120, 160};
};

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    State& state = instanceOf<State>(effect).state;
    switch (opcode) {
    case effEditGetRect:
        *static_cast<ERect**>(ptr) = &state.rect;
        return 1;
    case effEditOpen: {
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 160, 120, static_cast<HWND>(ptr),
                        nullptr, nullptr, nullptr);
        volatile int* volatile nowhere = nullptr;
        return *nowhere;
    }
    default:
        return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
    }
}

void __cdecl processReplacing(AEffect*, float** inputs, float** outputs, std::int32_t frames) {
    for (int c = 0; c < 2; ++c)
        for (std::int32_t i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i] + 1.0f;
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.flags = effFlagsCanReplacing | effFlagsHasEditor});
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
