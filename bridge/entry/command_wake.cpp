#include "entry/command_wake.hpp"

#include <system_error>

#include "core/linux_syscalls.hpp"

namespace ostrevane {
namespace {

// Bounds how long stopping takes when the stop comes just before the watcher
// goes to sleep again; the counter itself needs no timeout.
constexpr std::uint32_t kWatchSliceMs = 48;

std::uint32_t lowHalf(std::uint64_t& counter) noexcept {
    return static_cast<std::uint32_t>(std::atomic_ref(counter).load(std::memory_order_acquire));
}

}  // namespace

CommandWake::CommandWake(std::uint64_t& counter) : counter_(counter), seen_(lowHalf(counter)) {
    if (!linuxSyscallsAvailable()) {
        return;
    }
    event_.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!event_) {
        return;
    }
    try {
        watcher_ = std::thread([this] { watch(); });
    } catch (const std::system_error&) {
        event_.reset();  // no thread to be had: the poll still serves
    }
}

CommandWake::~CommandWake() {
    if (watcher_.joinable()) {
        stopping_.store(true, std::memory_order_relaxed);
        sysFutexWake(reinterpret_cast<std::uint32_t*>(&counter_), 1);
        watcher_.join();
    }
}

// The kernel compares the word with `seen` as it puts the watcher to sleep,
// so a count published between the load and the wait is not missed.
void CommandWake::watch() noexcept {
    auto* word = reinterpret_cast<std::uint32_t*>(&counter_);
    while (!stopping_.load(std::memory_order_relaxed)) {
        sysFutexWait(word, seen_, kWatchSliceMs);
        const std::uint32_t now = lowHalf(counter_);
        if (now != seen_) {
            seen_ = now;
            SetEvent(event_.get());
        }
    }
}

}  // namespace ostrevane
