/*
 * Polls rather than reacts: a pass compares the foreground window with the two handles remembered
 * in FocusGuard, then walks the top-level windows. rememberForeground should run before the first
 * pass, because until focusOwner is set there is no window to give the focus back to. The state is
 * changed without a lock, so passes on one FocusGuard must not overlap.
 */
#include "silentdialogs/focus_guard.hpp"

#include <cwchar>

namespace ostrevane::silentdialogs {
namespace {

constexpr int kOffScreen = -32000;
constexpr std::int32_t kMaxReports = 5;

DWORD processOf(HWND window) {
    DWORD processId = 0;
    if (window != nullptr) GetWindowThreadProcessId(window, &processId);
    return processId;
}

// Edges that merely touch do not count as overlap. With a screen from 0 to 1920, an 800 wide
// window already moved to x = -32000 ends at -31200, so later passes skip it.
bool overlapsVirtualScreen(const RECT& r) {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int right = left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int bottom = top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    return r.right > left && r.bottom > top && r.left < right && r.top < bottom;
}

struct PlacementPass {
    DWORD ownProcessId;
    int moved = 0;
};

BOOL CALLBACK moveOffScreenIfOurs(HWND window, LPARAM parameter) {
    auto& pass = *reinterpret_cast<PlacementPass*>(parameter);
    // TRUE keeps the enumeration going; FALSE would end it at the first window of another process.
    if (processOf(window) != pass.ownProcessId || !IsWindowVisible(window)) return TRUE;
    if ((GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0) return TRUE;
    RECT rect{};
    if (!GetWindowRect(window, &rect) || !overlapsVirtualScreen(rect)) return TRUE;
    // Asynchronous: a plug-in thread that is busy must not stall the watcher.
    SetWindowPos(window, nullptr, kOffScreen, kOffScreen, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
    ++pass.moved;
    return TRUE;
}

// Counting stops at the limit, so a plug-in that grabs the focus again and again cannot flood the
// log.
void report(const ReportSink& sink, std::int32_t& count, const char* message) {
    if (count >= kMaxReports) return;
    ++count;
    if (sink) sink(message);
}

}  // namespace

bool isPluginHostProcess(DWORD processId) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) return false;
    wchar_t image[260] = {};
    DWORD length = 260;
    // A path too long for the buffer makes the query fail, and the process then counts as no
    // plug-in host.
    const bool queried = QueryFullProcessImageNameW(process, 0, image, &length) != 0;
    CloseHandle(process);
    return queried && std::wcsstr(image, L"OstrevanePluginHost") != nullptr;
}

void rememberForeground(FocusGuard& guard) {
    HWND foreground = GetForegroundWindow();
    const DWORD processId = processOf(foreground);
    guard.lastForeground = foreground;
    const bool foreign = foreground != nullptr && processId != GetCurrentProcessId() && !isPluginHostProcess(processId);
    guard.focusOwner = foreign ? foreground : nullptr;
}

void guardFocusAndPlacement(FocusGuard& guard, const ReportSink& sink) {
    const DWORD ownProcessId = GetCurrentProcessId();
    HWND foreground = GetForegroundWindow();
    const DWORD foregroundProcess = processOf(foreground);
    if (foreground != nullptr && foregroundProcess == ownProcessId) {
        // The owner may have been closed meanwhile; then the focus stays where it is and nothing
        // is reported.
        if (guard.focusOwner != nullptr && IsWindow(guard.focusOwner)) {
            SetForegroundWindow(guard.focusOwner);
            report(sink, guard.focusReports, "gave the focus back");
        }
    } else if (foreground != nullptr && foreground != guard.lastForeground) {
        guard.lastForeground = foreground;
        // Another bridge's window is noted as seen, but the earlier focus owner stays in place.
        if (!isPluginHostProcess(foregroundProcess)) guard.focusOwner = foreground;
    }

    PlacementPass pass{ownProcessId};
    EnumWindows(moveOffScreenIfOurs, reinterpret_cast<LPARAM>(&pass));
    if (pass.moved > 0) report(sink, guard.movedReports, "moved a plug-in window off screen");
}

}  // namespace ostrevane::silentdialogs
