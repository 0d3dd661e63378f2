#include "silentdialogs/silencer.hpp"

#include <tlhelp32.h>

#include <algorithm>

#include "silentdialogs/dialog_dismiss.hpp"

namespace ostrevane::silentdialogs {
namespace {

// The watcher thread that window events are handed to (0 when none runs).
std::atomic<DWORD> gWatcherThread{0};

// A window event, posted to the watcher thread: lParam is the window.
constexpr UINT kWindowEventMessage = WM_APP;

constexpr DWORD kFocusLoopMs = 20;
constexpr DWORD kPlainLoopMs = 60;
constexpr unsigned kFocusLoopsPerScan = 3;

BOOL CALLBACK dismissThreadWindow(HWND window, LPARAM context) {
    dismissDialog(*reinterpret_cast<const ScanContext*>(context), window);
    return TRUE;
}

// Wine runs window-event hooks on the thread that raised the event, out of
// context or not: a plug-in's thread, often inside the loader. So the hook
// only hands the window on, and the watcher thread does the work. The event
// itself is not looked at: Wine reports a dialog's creation and not always
// its showing.
void CALLBACK forwardWindowEvent(HWINEVENTHOOK, DWORD, HWND window, LONG objectId, LONG, DWORD, DWORD) {
    const DWORD watcher = gWatcherThread.load();
    if (objectId != OBJID_WINDOW || window == nullptr || watcher == 0) return;
    PostThreadMessageW(watcher, kWindowEventMessage, 0, reinterpret_cast<LPARAM>(window));
}

// Closes a window-event hook when the watcher ends.
struct WinEventHook {
    HWINEVENTHOOK handle = nullptr;
    ~WinEventHook() {
        if (handle != nullptr) UnhookWinEvent(handle);
    }
};

}  // namespace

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
    firstPassDone_.wait();
}

void Silencer::watch() {
    const DWORD ownProcess = GetCurrentProcessId();
    WinEventHook dialogEvents{SetWinEventHook(EVENT_SYSTEM_DIALOGSTART, EVENT_OBJECT_SHOW, nullptr,
                                              forwardWindowEvent, ownProcess, 0, WINEVENT_OUTOFCONTEXT)};
    WinEventHook foregroundEvents;
    if (focusProtection_) {
        foregroundEvents.handle = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                                                  forwardWindowEvent, ownProcess, 0, WINEVENT_OUTOFCONTEXT);
    }
    gWatcherThread.store(GetCurrentThreadId());
    // Wine sets parts of user32 up on their first use, some of it under the
    // loader lock (the built-in window classes, the display driver, the
    // monitor list). Done here, before the plug-in is loaded, the watcher's
    // first calls cannot meet a plug-in's DllMain half-way and deadlock.
    GetSystemMetrics(SM_CXVIRTUALSCREEN);
    pass(0);
    firstPassDone_.count_down();
    for (unsigned loop = 1; running_.load(); ++loop) {
        Sleep(focusProtection_ ? kFocusLoopMs : kPlainLoopMs);
        pass(loop);
    }
    gWatcherThread.store(0);
}

void Silencer::pass(unsigned loop) {
    pumpMessages();
    if (focusProtection_) guardFocusAndPlacement(focus_, sink_);
    if (!focusProtection_ || loop % kFocusLoopsPerScan == 0) scan();
}

void Silencer::pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.hwnd == nullptr && message.message == kWindowEventMessage) {
            onWindowEvent(reinterpret_cast<HWND>(message.lParam));
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Silencer::onWindowEvent(HWND window) {
    if (focusProtection_) guardFocusAndPlacement(focus_, sink_);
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
