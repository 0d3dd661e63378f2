// A child window class for the editor fixtures: registered once per DLL under
// the fixture's own name, with the fixture's window procedure, and the window
// reaching its instance through GWLP_USERDATA.
#pragma once

#include <windows.h>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace fixture {

inline HINSTANCE moduleInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

inline HWND createEditorChild(const wchar_t* className, WNDPROC procedure, HWND parent, int width, int height,
                              void* owner) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC;  // OpenGL keeps its device context
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = moduleInstance();
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass);  // fails harmlessly when it exists
    const HWND window = CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, width,
                                        height, parent, nullptr, moduleInstance(), nullptr);
    if (window) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    return window;
}

template <class Owner>
Owner* ownerOf(HWND window) {
    return reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace fixture
