// The OpenGL context a toolkit draws a window with: a double-buffered RGBA
// pixel format with a depth buffer set on the window's device context, and a
// WGL context for it. Null when the format or the context cannot be had.
#pragma once

#include <windows.h>

namespace fixture {

inline HGLRC createGlContext(HDC dc) {
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cDepthBits = 24;
    const int chosen = ChoosePixelFormat(dc, &format);
    if (chosen == 0 || !SetPixelFormat(dc, chosen, &format)) return nullptr;
    return wglCreateContext(dc);
}

}  // namespace fixture
