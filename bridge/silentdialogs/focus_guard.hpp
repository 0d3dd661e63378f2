// Keeping a plug-in that runs without a user from taking the screen or the
// keyboard: the process's visible top-level windows go off screen, and the
// focus goes back to the other program that had it. Watcher thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "silentdialogs/report_sink.hpp"

namespace ostrevane::silentdialogs {

struct FocusGuard {
    HWND focusOwner = nullptr;        // another program's window to give the focus back to
    HWND lastForeground = nullptr;    // the foreground window seen last
    std::int32_t focusReports = 0;    // "gave the focus back", at most 5
    std::int32_t movedReports = 0;    // "moved a plug-in window off screen", at most 5
};

// Whether the process's image path contains "OstrevanePluginHost": another
// bridge is never made the focus owner. A process that cannot be asked is not
// one.
bool isPluginHostProcess(DWORD processId);

// Notes the foreground window at start: the focus owner unless it is ours or
// another bridge's.
void rememberForeground(FocusGuard& guard);

// One pass: hand the focus back when one of our windows took it, follow the
// user to another program, and move our visible top-level windows off screen.
void guardFocusAndPlacement(FocusGuard& guard, const ReportSink& sink);

}  // namespace ostrevane::silentdialogs
