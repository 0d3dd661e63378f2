// Opens a visible top-level window from its entry point and takes the
// foreground, as splash screens do, then waits (pumping its messages) for up
// to five seconds until the window is off the screen. An instrument only when
// it was moved. Proves the probe's placement pass.
#include <windows.h>

#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {};

bool movedOffScreen(HWND window) {
    RECT rect{};
    return GetWindowRect(window, &rect) && rect.left <= -30000 && rect.top <= -30000;
}

}  // namespace

FIXTURE_ENTRY {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"FocusStealerSplash";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, L"FocusStealerSplash", L"Splash", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                  320, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
    SetForegroundWindow(window);

    const DWORD start = GetTickCount();
    bool moved = false;
    while (window != nullptr && !moved && GetTickCount() - start < 5000) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        moved = movedOffScreen(window);
        Sleep(10);
    }
    if (window != nullptr) DestroyWindow(window);

    Layout layout;
    if (moved) layout.flags |= effFlagsIsSynth;
    return &makeInstance<State>(host, layout).effect;
}
