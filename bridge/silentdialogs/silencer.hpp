// The dialog watcher: while it runs, a thread of its own dismisses every
// standard dialog box of the process and, with focus protection, keeps the
// process's windows off the screen and the keyboard focus with the program
// that had it. Used around a probe, where nobody is there to answer.
//
// Threads: the constructor, start and the destructor run on the creating
// thread; everything else on the watcher thread. The running flag is the only
// member both touch; window events raised on other threads are handed to the
// watcher thread as messages.
#pragma once

#include <windows.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "silentdialogs/focus_guard.hpp"
#include "silentdialogs/report_sink.hpp"

namespace ostrevane::silentdialogs {

class Silencer {
public:
    Silencer(bool focusProtection, ReportSink sink);
    // Stops the watcher and waits for it; returns at once when never started.
    ~Silencer();
    Silencer(const Silencer&) = delete;
    Silencer& operator=(const Silencer&) = delete;

    // Starts the watcher and returns once it has made its first pass; a
    // second call while running does nothing.
    void start();

private:
    void watch();
    void pass(unsigned loop);
    void pumpMessages();
    void scan();
    void onWindowEvent(HWND window);

    std::atomic<bool> running_{false};
    std::latch firstPassDone_{1};       // lives until the watcher is joined
    std::thread watcher_;
    std::vector<HWND> handledDialogs_;  // watcher thread
    ReportSink sink_;
    bool focusProtection_;
    FocusGuard focus_;                  // watcher thread after start
};

}  // namespace ostrevane::silentdialogs
