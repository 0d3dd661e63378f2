#include "x_error_trap.hpp"

namespace ostrevane::detail {

namespace {

thread_local Display* trappedDisplay = nullptr;
thread_local int trappedErrors = 0;
thread_local XErrorHandler forwardTo = nullptr;

int trapHandler(Display* display, XErrorEvent* event) {
    if (display == trappedDisplay) {
        ++trappedErrors;
        return 0;
    }
    return forwardTo ? forwardTo(display, event) : 0;
}

}  // namespace

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);  // earlier errors are not ours to catch
    trappedDisplay = display_;
    trappedErrors = 0;
    previous_ = XSetErrorHandler(trapHandler);
    forwardTo = previous_;
}

XErrorTrap::~XErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
    trappedDisplay = nullptr;
    forwardTo = nullptr;
}

bool XErrorTrap::failed() {
    XSync(display_, False);
    return trappedErrors != 0;
}

}  // namespace ostrevane::detail
