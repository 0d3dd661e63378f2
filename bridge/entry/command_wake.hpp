// Turns the host's futex wake on the command channel's write counter into an
// event the command loop's message wait can include: the command thread must
// keep serving window messages, so it cannot sleep in the futex itself.
// Without raw Linux calls there is no watcher and no event: the loop's poll
// alone picks up commands then, as it does for a host that never wakes.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "core/unique_handle.hpp"

namespace ostrevane {

class CommandWake {
public:
    // `counter` is the channel's 64-bit write counter; the watcher waits on
    // its low half, the word the kernel compares on little-endian x86. Every
    // count published after construction sets the event, so the caller reads
    // the channel once afterwards for what came before.
    explicit CommandWake(std::uint64_t& counter);
    ~CommandWake();
    CommandWake(const CommandWake&) = delete;
    CommandWake& operator=(const CommandWake&) = delete;

    // Auto-reset, set when the counter moved; null without a watcher.
    HANDLE event() const noexcept { return event_.get(); }

private:
    void watch() noexcept;

    std::uint64_t& counter_;
    std::uint32_t seen_;  // the watcher's; read here, not when the thread happens to start
    UniqueHandle event_;
    std::atomic<bool> stopping_{false};
    std::thread watcher_;
};

}  // namespace ostrevane
