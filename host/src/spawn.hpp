// Starting and watching child processes (internal).
//
// Every child is started by one thread that the library owns for the rest of
// the process: Linux sends a child's parent-death signal when the *thread*
// that created it ends, and the bridge asks for that signal, so a bridge made
// on a short-lived DAW worker thread would otherwise die with that thread.
// The same thread watches each child through a pidfd and records its exit the
// moment it happens, so that a dead bridge is known without polling, even
// when the DAW ignores SIGCHLD or reaps children itself.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <ostrevane/wine.hpp>

namespace ostrevane::detail {

// An exit whose status someone else collected (SIGCHLD ignored, or reaped by
// another part of the program).
inline constexpr int kExitStatusUnknown = -1000;

// What the watcher knows of one child. Shared by its owner and the watcher.
class ChildRecord {
public:
    ChildRecord(pid_t pid, int pidfd) noexcept : pid_(pid), pidfd_(pidfd) {}
    ~ChildRecord();
    ChildRecord(const ChildRecord&) = delete;
    ChildRecord& operator=(const ChildRecord&) = delete;

    pid_t pid() const noexcept { return pid_; }
    // Any thread, one load: whether the child has ended.
    bool exited() const noexcept { return exited_.load(std::memory_order_acquire); }
    // Exit status, -signal, or kExitStatusUnknown; empty while it runs.
    std::optional<int> exitCode() const;
    std::optional<int> waitExit(std::chrono::milliseconds timeout);
    // SIGKILL through the pidfd (never a recycled pid), then waits for the end.
    void kill() noexcept;
    // SIGTERM, so that the child can clean up after itself; SIGKILL when it
    // has not ended within the grace period.
    void terminate(std::chrono::milliseconds grace) noexcept;

    // Shared 32-bit words that are incremented and futex-woken when the child
    // ends, so that threads sleeping on them notice at once. Command thread.
    void addWakeWord(std::uint32_t* word);
    void removeWakeWord(std::uint32_t* word);

    // Watcher thread only.
    int pidfd() const noexcept { return pidfd_; }
    // Collects the status if it can; true when the child has ended.
    bool poll();
    void markExited(int code);

private:
    bool sendSignal(int signal) noexcept;  // false when it has ended

    const pid_t pid_;
    const int pidfd_;  // -1 when the kernel has no pidfds
    std::atomic<bool> exited_{false};
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    int code_ = 0;
    std::vector<std::uint32_t*> wakeWords_;
};

struct SpawnRequest {
    std::filesystem::path program;
    std::vector<std::string> arguments;  // argv[0] is the program
    EnvironmentList environment;         // added to (and overriding) ours
    bool inheritOutput = false;          // else stdout/stderr go to /dev/null
};

// Starts the child on the library's spawning thread; stdin is /dev/null and
// no descriptor above 2 is inherited. Throws Error.
std::shared_ptr<ChildRecord> spawnChild(SpawnRequest request);

}  // namespace ostrevane::detail
