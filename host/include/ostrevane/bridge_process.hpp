// The bridge as a child process under wine64, started with any arguments.
// Bridge (bridge.hpp) builds the usual run-mode start on top of this; tests use
// it directly for the exit codes of odd command lines.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <ostrevane/wine.hpp>

namespace ostrevane {

namespace detail {
class ChildRecord;
}

struct BridgeLaunch {
    WineSetup wine;
    std::vector<std::string> arguments;  // after the executable path
    EnvironmentList environment;         // added to (and overriding) ours
    // Passed as OSTREVANE_BRIDGE_TMPDIR: where the log and state files go.
    std::filesystem::path tempDir;
    // Wine's own stdout/stderr: discarded unless set.
    bool inheritOutput = false;
};

// The process is started by a thread the library keeps for the life of the
// program (so the bridge's parent-death signal fires when the program ends,
// not when the creating thread does) and watched through a pidfd: its end is
// known at once, even when the program ignores SIGCHLD or reaps children
// itself (its status is then kExitStatusUnknown). It inherits no descriptor
// above 2.
class BridgeProcess {
public:
    // An exit whose status someone else collected.
    static constexpr int kExitStatusUnknown = -1000;

    // Throws Error when the bridge executable is missing or cannot be started.
    explicit BridgeProcess(const BridgeLaunch& launch);
    // A process still running is killed and reaped.
    ~BridgeProcess();
    BridgeProcess(const BridgeProcess&) = delete;
    BridgeProcess& operator=(const BridgeProcess&) = delete;

    pid_t pid() const noexcept;
    // Any thread, including an audio thread: one atomic load.
    bool exited() const noexcept;
    // The exit code once the process ended; a death by signal s is reported as -s.
    std::optional<int> exitCode() const;
    std::optional<int> waitExit(std::chrono::milliseconds timeout);
    // Last resort: SIGKILL to our own child (through its pidfd), then reap it.
    void kill() noexcept;

    // A shared 32-bit word that is incremented and futex-woken when the
    // process ends, so that a thread sleeping on it wakes at once.
    void addWakeWord(std::uint32_t* word);
    void removeWakeWord(std::uint32_t* word);

private:
    std::shared_ptr<detail::ChildRecord> child_;
};

}  // namespace ostrevane
