// Ctrl-C (SIGINT), SIGTERM and SIGHUP end every command the orderly way, in
// every phase: the command stops, the bridge and the plug-in are unloaded and
// every shared object and temporary file is removed, as on any other failure.
//
// A signal is only recorded by its handler. Outside the render loop a watcher
// thread then also ends the tool's child processes (Wine starting, the bridge
// loading a plug-in that hangs), so that whatever the command waits for fails
// at once and the clean-up runs. The render loop keeps the bridge: it stops
// between two blocks and keeps what it rendered.
#pragma once

#include "cli_error.hpp"

#include <string>
#include <thread>

namespace ostrevane::cli {

// The failure that a signal caused; main prints it as it stands. The tool
// then exits as shells report a command that a signal ended: 128 + the
// signal's number (130 for Ctrl-C).
class Interrupted : public CliError {
public:
    // "interrupted by SIGTERM; " + outcome.
    Interrupted(int signal, const std::string& outcome);
};

// Installed once by main around the command.
class InterruptionWatch {
public:
    InterruptionWatch();
    ~InterruptionWatch();
    InterruptionWatch(const InterruptionWatch&) = delete;
    InterruptionWatch& operator=(const InterruptionWatch&) = delete;

private:
    void watch();

    int wakeRead_ = -1;
    std::thread watcher_;
};

// The first of the three signals that arrived, 0 if none has.
int interruptingSignal() noexcept;

// 128 + the signal's number, as shells report a command a signal ended.
int signalExitCode(int signal) noexcept;

// Throws Interrupted when a signal has arrived.
void throwIfInterrupted(const std::string& outcome);

// While one lives, a signal leaves the child processes running.
class KeepChildrenOnInterrupt {
public:
    KeepChildrenOnInterrupt();
    ~KeepChildrenOnInterrupt();
    KeepChildrenOnInterrupt(const KeepChildrenOnInterrupt&) = delete;
    KeepChildrenOnInterrupt& operator=(const KeepChildrenOnInterrupt&) = delete;
};

}  // namespace ostrevane::cli
