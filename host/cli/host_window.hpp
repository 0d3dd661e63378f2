// The tool's own top-level X11 window, the parent of an embedded editor: a
// well-behaved client that names itself (WM_NAME, _NET_WM_NAME), gives its
// pid (_NET_WM_PID), keeps the size of its content and asks the window manager
// to be told of a close (WM_DELETE_WINDOW) instead of being destroyed.
// Another client destroying it, or the X server going away, ends it too.
//
// Thread: the thread that made it.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace ostrevane::cli {

class HostWindow {
public:
    // Opens $DISPLAY and creates the window, not yet mapped. Throws CliError
    // when there is no display.
    HostWindow(const std::string& title, int width, int height);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    std::uint64_t id() const { return window_; }
    // The window takes this size and keeps it (the user does not resize an
    // editor; the plug-in does).
    void setContentSize(int width, int height);
    void setTitle(const std::string& title);
    void map();

    enum class State { open, closeRequested, destroyed, displayLost };
    // Handles the events that arrived and tells where the window stands.
    State state();
    // The connection's descriptor, for poll().
    int fd() const { return ConnectionNumber(display_); }

private:
    Display* display_;
    Window window_;
    Atom deleteWindow_;
    Atom protocols_;
    State state_ = State::open;
};

}  // namespace ostrevane::cli
