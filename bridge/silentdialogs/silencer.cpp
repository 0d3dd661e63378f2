#include "silentdialogs/silencer.hpp"

#include <tlhelp32.h>

#include <algorithm>

#include "silentdialogs/dialog_dismiss.hpp"

namespace ostrevane::silentdialogs {
namespace {

// The Silencer whose watcher runs, for the window-event callback. Written and
// read on the watcher thread only.
Silencer* gWatching = nullptr;

constexpr DWORD kFocusLoopMs = 20;
constexpr DWORD kPlainLoopMs = 60;
constexpr unsigned kFocusLoopsPerScan = 3;

BOOL CALLBACK dismissThreadWindow(HWND window, LPARAM context) {
    dismissDialog(*reinterpret_cast<const ScanContext*>(context), window);
    return TRUE;
}

void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Closes a window-event hook when the watcher ends.
struct WinEventHook {
    HWINEVENTHOOK handle = nullptr;
    ~WinEventHook() {
        if (handle != nullptr) UnhookWinEvent(handle);
    }
};

}  // namespace

// Out of context: delivered through the watcher thread's message queue. Wine
// reports a dialog's creation and not always its showing, so the event itself
// is not looked at.
void CALLBACK onWindowEvent(HWINEVENTHOOK, DWORD, HWND window, LONG objectId, LONG, DWORD, DWORD) {
    if (objectId != OBJID_WINDOW || window == nullptr || gWatching == nullptr) return;
    if (gWatching->focusProtection_) guardFocusAndPlacement(gWatching->focus_, gWatching->sink_);
    gWatching->dismiss(window);
}

Silencer::Silencer(bool focusProtection, ReportSink sink)
    : sink_(std::move(sink)), focusProtection_(focusProtection) {}

Silencer::~Silencer() {
    running_.exchange(false);
    if (watcher_.joinable()) watcher_.join();
}

void Silencer::start() {
    if (running_.exchange(true)) return;
    if (focusProtection_) rememberForeground(focus_);
    watcher_ = std::thread([this] { watch(); });
}

void Silencer::watch() {
    const DWORD ownProcess = GetCurrentProcessId();
    WinEventHook dialogEvents{SetWinEventHook(EVENT_SYSTEM_DIALOGSTART, EVENT_OBJECT_SHOW, nullptr, onWindowEvent,
                                              ownProcess, 0, WINEVENT_OUTOFCONTEXT)};
    WinEventHook foregroundEvents;
    if (focusProtection_) {
        foregroundEvents.handle = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                                                  onWindowEvent, ownProcess, 0, WINEVENT_OUTOFCONTEXT);
    }
    gWatching = this;
    for (unsigned loop = 0; running_.load(); ++loop) {
        pumpMessages();
        if (focusProtection_) {
            guardFocusAndPlacement(focus_, sink_);
            if (loop % kFocusLoopsPerScan == 0) scan();
            Sleep(kFocusLoopMs);
        } else {
            scan();
            Sleep(kPlainLoopMs);
        }
    }
    gWatching = nullptr;
}

void Silencer::dismiss(HWND window) {
    dismissDialog(ScanContext{GetCurrentProcessId(), &handledDialogs_, &sink_}, window);
}

void Silencer::scan() {
    const ScanContext context{GetCurrentProcessId(), &handledDialogs_, &sink_};
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot != INVALID_HANDLE_VALUE) {
        THREADENTRY32 thread{};
        thread.dwSize = sizeof thread;
        for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread)) {
            if (thread.th32OwnerProcessID == context.ownProcessId) {
                EnumThreadWindows(thread.th32ThreadID, dismissThreadWindow, reinterpret_cast<LPARAM>(&context));
            }
        }
        CloseHandle(snapshot);
    }
    std::erase_if(handledDialogs_, [](HWND window) { return !IsWindow(window); });
}

}  // namespace ostrevane::silentdialogs
