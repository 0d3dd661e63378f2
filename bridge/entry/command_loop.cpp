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
#include "entry/command_wake.hpp"

namespace ostrevane {
namespace {

constexpr DWORD kIdleIntervalMs = 16;  // drives plug-in editor timers
constexpr DWORD kPollIntervalMs = 48;  // bounds command latency for a host that never wakes us
constexpr unsigned kSpareStartMs = 200;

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

// One line per call, so that window messages and the idle tick are served
// between the commands of a burst, which stay in the order they came. Nothing
// a command throws (an allocation refused on the 32-bit bridge, a thread the
// system will not start) may end the bridge and every instance with it: the
// command is abandoned and the loop goes on. True when a line was taken: the
// next one may be waiting already.
bool pollOnce(CommandChannel& channel, InstanceTable& table, SpareAudioThread& spare) noexcept {
    try {
        std::string line;
        if (!channel.readLine(line)) {
            return false;
        }
        if (const auto command = parseCommand(line)) {
            dispatchCommand(*command, line, table, spare);
        }
        return true;
    } catch (const std::exception& error) {
        logDroppedCommand(error.what());
    } catch (...) {
        logDroppedCommand("unknown exception");
    }
    return true;
}

// Sleeps until a window message, the host's wake or `timeout`; true for the wake.
bool waitForWork(const CommandWake& wake, DWORD timeout) {
    HANDLE event = wake.event();
    const DWORD count = event != nullptr ? 1 : 0;
    return MsgWaitForMultipleObjectsEx(count, &event, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0 &&
           count == 1;
}

// Commands and window messages until the host has gone. The wake's watcher
// reads the channel, so it ends here, before the channel is closed.
void serve(CommandChannel& channel, InstanceTable& table, SpareAudioThread& spare) {
    CommandWake wake(channel.writeCount());
    pumpMessages();  // the thread's message queue exists before the first command
    channel.announce();
    DWORD idleDeadline = GetTickCount();
    DWORD pollDeadline = idleDeadline;
    bool commandWaiting = true;  // lines written before the wake was set up
    for (;;) {
        pumpMessages();
        DWORD now = GetTickCount();
        if (deadlineReached(now, idleDeadline)) {
            idleDeadline = now + kIdleIntervalMs;
            idlePass(table);
        }
        now = GetTickCount();
        if (commandWaiting || deadlineReached(now, pollDeadline)) {
            pollDeadline = now + kPollIntervalMs;
            commandWaiting = pollOnce(channel, table, spare);
            if (channel.hostGone()) {
                return;
            }
        }
        now = GetTickCount();
        const DWORD timeout =
            commandWaiting ? 0 : std::min(millisecondsUntil(idleDeadline, now), millisecondsUntil(pollDeadline, now));
        commandWaiting = waitForWork(wake, timeout) || commandWaiting;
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

    SpareAudioThread spare;
    spare.prepare();  // the first LOAD's audio thread, ready when it comes
    spare.awaitRunning(kSpareStartMs);
    InstanceTable table;
    serve(channel, table, spare);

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
