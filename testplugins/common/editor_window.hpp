// What the editor fixtures of every plug-in kind share: a child window class
// registered once per DLL under the fixture's own name, with the fixture's
// window procedure, the window reaching its owner through GWLP_USERDATA; and
// plain GDI painting in one colour.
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

// WM_PAINT of an editor that shows one solid colour over its whole client area.
inline void paintSolid(HWND window, COLORREF colour) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
}

// The window procedure of a solid-colour editor: paints `owner->colour()` and
// passes left clicks to `owner->clicked()`.
template <class Owner>
LRESULT CALLBACK solidWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Owner* owner = ownerOf<Owner>(window);
    switch (message) {
    case WM_PAINT:
        paintSolid(window, owner ? owner->colour() : RGB(0, 0, 0));
        return 0;
    case WM_LBUTTONDOWN:
        if (owner) owner->clicked();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace fixture
