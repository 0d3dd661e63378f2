#include "host_window.hpp"

#include "cli_error.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdlib>

namespace ostrevane::cli {

namespace {

// Without these, Xlib prints and ends the tool when the X server goes away;
// the window then reports the display as lost instead.
int quietIoError(Display*) { return 0; }
void markDisplayLost(Display*, void* state) {
    *static_cast<HostWindow::State*>(state) = HostWindow::State::displayLost;
}

Display* openDisplay() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        throw CliError("no X display: DISPLAY is not set, so there is no screen to show the editor on");
    Display* display = XOpenDisplay(name);
    if (!display) throw CliError(std::string("cannot open the X display \"") + name + "\"; check DISPLAY");
    return display;
}

void setUtf8Property(Display* display, Window window, const char* name, const std::string& value) {
    XChangeProperty(display, window, XInternAtom(display, name, False), XInternAtom(display, "UTF8_STRING", False),
                    8, PropModeReplace, reinterpret_cast<const unsigned char*>(value.data()),
                    static_cast<int>(value.size()));
}

}  // namespace

HostWindow::HostWindow(const std::string& title, int width, int height) : display_(openDisplay()) {
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, BlackPixel(display_, screen),
                                  BlackPixel(display_, screen));
    XSelectInput(display_, window_, StructureNotifyMask);
    XSetIOErrorHandler(quietIoError);
    XSetIOErrorExitHandler(display_, markDisplayLost, &state_);

    setTitle(title);
    const long pid = static_cast<long>(::getpid());
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    XClassHint classHint{const_cast<char*>("ostrevane"), const_cast<char*>("Ostrevane")};
    XSetClassHint(display_, window_, &classHint);

    protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, window_, &deleteWindow_, 1);
    setContentSize(width, height);
}

HostWindow::~HostWindow() {
    if (state_ != State::destroyed) XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

void HostWindow::setTitle(const std::string& title) {
    XStoreName(display_, window_, title.c_str());  // WM_NAME, for older window managers
    setUtf8Property(display_, window_, "_NET_WM_NAME", title);
    XFlush(display_);
}

void HostWindow::setContentSize(int width, int height) {
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(display_, window_, &hints);
    XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(display_);
}

void HostWindow::map() {
    XMapWindow(display_, window_);
    XFlush(display_);
}

HostWindow::State HostWindow::state() {
    while (state_ != State::displayLost && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == window_) {
            state_ = State::destroyed;
        } else if (state_ == State::open && event.type == ClientMessage && event.xclient.message_type == protocols_ &&
                   static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow_) {
            state_ = State::closeRequested;
        }
    }
    return state_;
}

}  // namespace ostrevane::cli
