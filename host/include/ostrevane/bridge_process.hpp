// The bridge as a child process under wine64, started with any arguments.
// Bridge (bridge.hpp) builds the usual run-mode start on top of this; tests use
// it directly for the exit codes of odd command lines.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <ostrevane/wine.hpp>

namespace ostrevane {

struct BridgeLaunch {
    WineSetup wine;
    std::vector<std::string> arguments;  // after the executable path
    EnvironmentList environment;         // added to (and overriding) ours
    // Passed as OSTREVANE_BRIDGE_TMPDIR: where the log and state files go.
    std::filesystem::path tempDir;
    // Wine's own stdout/stderr: discarded unless set.
    bool inheritOutput = false;
};

class BridgeProcess {
public:
    // Throws Error when the bridge executable is missing or cannot be started.
    explicit BridgeProcess(const BridgeLaunch& launch);
    // A process still running is killed (by its pid) and reaped.
    ~BridgeProcess();
    BridgeProcess(const BridgeProcess&) = delete;
    BridgeProcess& operator=(const BridgeProcess&) = delete;

    pid_t pid() const noexcept { return pid_; }
    // The exit code once the process ended; a death by signal s is reported as -s.
    std::optional<int> exitCode();
    std::optional<int> waitExit(std::chrono::milliseconds timeout);
    // Last resort: SIGKILL to our own child, then reap it.
    void kill() noexcept;

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

}  // namespace ostrevane
