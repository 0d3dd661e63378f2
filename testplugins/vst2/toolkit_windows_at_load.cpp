// Sets up its GUI toolkit the moment it is loaded, as JUCE and DPF builds do:
// from DllMain (a toolkit's static initialisers) it registers a window class,
// creates its hidden message window and starts a timer thread that posts to
// that window and a vblank thread that asks user32 about the monitors and
// owns a hidden window of its own; from the entry point it creates a hidden
// window with an OpenGL context. None of it is ever shown. An instrument, so
// that a probe that comes back at all has read the flags.
#include "common/editor_window.hpp"
#include "common/gl_context.hpp"
#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {};

constexpr UINT kTimerMessage = WM_APP + 1;
const wchar_t kClassName[] = L"OstrevaneFixtureToolkitWindow";

HWND gMessageWindow = nullptr;

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kTimerMessage) return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

void registerWindowClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = moduleInstance();
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
}

HWND createHiddenWindow() {
    return CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                           moduleInstance(), nullptr);
}

void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

DWORD WINAPI timerThread(void*) {
    for (;;) {
        if (gMessageWindow != nullptr) PostMessageW(gMessageWindow, kTimerMessage, 0, 0);
        Sleep(5);
    }
}

BOOL CALLBACK countMonitor(HMONITOR monitor, HDC, RECT*, LPARAM count) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

DWORD WINAPI vblankThread(void*) {
    const HWND own = createHiddenWindow();
    for (;;) {
        int monitors = 0;
        EnumDisplayMonitors(nullptr, nullptr, countMonitor, reinterpret_cast<LPARAM>(&monitors));
        GetSystemMetrics(SM_CXVIRTUALSCREEN);
        MonitorFromWindow(own, MONITOR_DEFAULTTOPRIMARY);
        pumpMessages();
        Sleep(2);
    }
}

void startThread(LPTHREAD_START_ROUTINE routine) {
    if (HANDLE thread = CreateThread(nullptr, 0, routine, nullptr, 0, nullptr)) CloseHandle(thread);
}

// The hidden window a DPF/pugl plug-in draws through, with its GL context.
void createGlWindow() {
    const HWND window = createHiddenWindow();
    if (window == nullptr) return;
    createGlContext(GetDC(window));
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        registerWindowClass();
        gMessageWindow = createHiddenWindow();
        startThread(timerThread);
        startThread(vblankThread);
    }
    return TRUE;
}

FIXTURE_ENTRY {
    createGlWindow();
    pumpMessages();
    Layout layout;
    layout.flags |= effFlagsIsSynth;
    return &makeInstance<State>(host, layout).effect;
}
