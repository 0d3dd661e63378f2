#include "entry/command_loop.hpp"

#include <windows.h>
#include <objbase.h>
#include <timeapi.h>

#include <algorithm>
#include <exception>
#include <string>

#include "commands/command_dispatch.hpp"
#include "core/command_channel.hpp"
#include "core/deadline.hpp"
#include "core/host_pid.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "editor/keyboard_hook.hpp"

namespace ostrevane {
namespace {

constexpr DWORD kIdleIntervalMs = 16;  // drives plug-in editor timers
constexpr DWORD kPollIntervalMs = 48;  // bounds command latency

void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void idlePass(InstanceTable& table) {
    for (auto& [id, instance] : table) {
        if (instance && !instance->faulted) {
            idleInstance(*instance);
        }
    }
}

void logDroppedCommand(const char* reason) noexcept {
    try {
        logLine(std::string("run: command abandoned: ") + reason);
    } catch (...) {
    }
}

// At most one line per poll: a burst of commands is worked off 48 ms apart.
// Nothing a command throws (an allocation refused on the 32-bit bridge, a
// thread the system will not start) may end the bridge and every instance
// with it: the command is abandoned and the loop goes on.
void pollOnce(CommandChannel& channel, InstanceTable& table) noexcept {
    try {
        std::string line;
        if (!channel.readLine(line)) {
            return;
        }
        if (const auto command = parseCommand(line)) {
            dispatchCommand(*command, line, table);
        }
    } catch (const std::exception& error) {
        logDroppedCommand(error.what());
    } catch (...) {
        logDroppedCommand("unknown exception");
    }
}

}  // namespace

int run(const BridgeArgs& args) {
    logLine("run: hostId=" + std::to_string(args.hostId) + " pipe=" + wideToUtf8(args.pipe) +
            " arch=" + std::to_string(sizeof(void*) * 8) + "-bit");
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    CommandChannel channel(hostPid());
    if (!channel.open(args.pipe)) {
        const DWORD error = GetLastError();
        logLine("run: pipe create FAILED gle=" + std::to_string(error) + " -> exit 10");
        CoUninitialize();
        channel.close();
        return 10;
    }

    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    const bool fineTimer = timeBeginPeriod(1) == TIMERR_NOERROR;
    logLine(std::string("run: host ready; waiting for LOAD commands (1ms timer tick ") +
            (fineTimer ? "ON" : "UNAVAILABLE") + ")");

    InstanceTable table;
    DWORD idleDeadline = GetTickCount();
    DWORD pollDeadline = idleDeadline;
    for (;;) {
        pumpMessages();
        DWORD now = GetTickCount();
        if (deadlineReached(now, idleDeadline)) {
            idleDeadline = now + kIdleIntervalMs;
            idlePass(table);
        }
        now = GetTickCount();
        if (deadlineReached(now, pollDeadline)) {
            pollDeadline = now + kPollIntervalMs;
            pollOnce(channel, table);
            if (channel.hostGone()) {
                break;
            }
        }
        now = GetTickCount();
        const DWORD timeout = std::min(millisecondsUntil(idleDeadline, now), millisecondsUntil(pollDeadline, now));
        MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }

    logLine("run: host pipe broken (DAW gone), exiting");
    table.clear();
    removeKeyboardHook();
    CoUninitialize();
    if (fineTimer) {
        timeEndPeriod(1);
    }
    channel.close();
    return 0;
}

}  // namespace ostrevane
