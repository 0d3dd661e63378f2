// An editor that draws with OpenGL through a WGL context, as many real editors
// do: a 256 x 256 child window with its own pixel format and context, cleared
// to RGB 0xCC3366 on every paint and on every effEditIdle (a frame timer in a
// real editor). Proves that a WGL editor is drawn once embedded. Passes its
// input through.
#include "common/editor_window.hpp"
#include "common/gl_context.hpp"
#include "fixture.hpp"

#include <GL/gl.h>

using namespace fixture;

namespace {

constexpr short kSide = 256;

struct State {
    ERect rect{0, 0, kSide, kSide};
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;
};

void drawFrame(State& state) {
    if (!state.context) return;
    wglMakeCurrent(state.dc, state.context);
    glViewport(0, 0, kSide, kSide);
    glClearColor(0.8f, 0.2f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    SwapBuffers(state.dc);
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State* state = ownerOf<State>(window);
    if (message == WM_PAINT) {
        ValidateRect(window, nullptr);
        if (state) drawFrame(*state);
        return 0;
    }
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

void openContext(State& state) {
    state.dc = GetDC(state.window);
    state.context = createGlContext(state.dc);
}

void closeContext(State& state) {
    if (state.context) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(state.context);
    }
    if (state.dc) ReleaseDC(state.window, state.dc);
    state.context = nullptr;
    state.dc = nullptr;
}

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    State& state = instanceOf<State>(effect).state;
    switch (opcode) {
    case effEditGetRect:
        *static_cast<ERect**>(ptr) = &state.rect;
        return 1;
    case effEditOpen:
        state.window = createEditorChild(L"OstrevaneFixtureOpenGl", windowProcedure, static_cast<HWND>(ptr), kSide,
                                         kSide, &state);
        if (state.window) openContext(state);
        return state.window != nullptr;
    case effEditIdle:
        drawFrame(state);
        return 1;
    case effEditClose:
        closeContext(state);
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
