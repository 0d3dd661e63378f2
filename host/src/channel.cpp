#include <ostrevane/channel.hpp>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include <ostrevane/errors.hpp>

namespace ostrevane {

namespace {

using protocol::ChannelFile;
using protocol::kChannelRingBytes;

std::uint64_t loadAcquire(std::uint64_t& field) noexcept {
    return std::atomic_ref<std::uint64_t>(field).load(std::memory_order_acquire);
}

// The bridge's command thread may sleep on the counter's low half (the word at
// its address on x86): without this it would find the line at its next poll.
void wakeReader(std::uint64_t& writeCount) noexcept {
    ::syscall(SYS_futex, &writeCount, FUTEX_WAKE, 1, nullptr, nullptr, 0);  // shared, not _PRIVATE
}

}  // namespace

std::uint64_t channelRoom(std::uint64_t writeCount, std::uint64_t readCount) noexcept {
    const std::uint64_t used = writeCount - readCount;  // free-running: wraps correctly
    return used >= kChannelRingBytes ? 0 : kChannelRingBytes - used;
}

std::size_t ChannelWriter::writeSome(std::string_view bytes) noexcept {
    // Only we write writeCount, so a plain read of our own value is current.
    const std::uint64_t w = std::atomic_ref<std::uint64_t>(file_.writeCount).load(std::memory_order_relaxed);
    const std::uint64_t r = loadAcquire(file_.readCount);
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(channelRoom(w, r), bytes.size()));
    if (n == 0) return 0;
    const std::size_t at = static_cast<std::size_t>(w % kChannelRingBytes);
    const std::size_t first = std::min(n, kChannelRingBytes - at);
    std::memcpy(file_.ring + at, bytes.data(), first);
    std::memcpy(file_.ring, bytes.data() + first, n - first);
    // Release: the bridge that sees the new count also sees the bytes.
    std::atomic_ref<std::uint64_t>(file_.writeCount).store(w + n, std::memory_order_release);
    wakeReader(file_.writeCount);
    return n;
}

void ChannelWriter::write(std::string_view bytes, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!bytes.empty()) {
        const std::size_t n = writeSome(bytes);
        bytes.remove_prefix(n);
        if (n > 0) {
            deadline = std::chrono::steady_clock::now() + timeout;
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            throw TimeoutError("The bridge has not read its command channel for " +
                               std::to_string(timeout.count()) +
                               " ms; it is hung or gone, so restart it.");
        // The bridge frees room as it takes lines; there is nothing to gain from spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string CommandChannel::uniqueName() {
    static std::atomic<unsigned> counter{0};
    return "OstrevaneChannel_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

CommandChannel::CommandChannel(std::string name)
    : file_(std::move(name), protocol::kChannelFileBytes), writer_(file()) {
    // The file starts zeroed: counters 0, hostClosed 0. The magic goes in last
    // so that a bridge polling for the file never accepts a half-made one.
    std::atomic_thread_fence(std::memory_order_release);
    std::memcpy(file().magic, protocol::kChannelMagic, sizeof file().magic);
}

void CommandChannel::write(std::string_view bytes, std::chrono::milliseconds timeout) {
    writer_.write(bytes, timeout);
}

bool CommandChannel::attached() const noexcept {
    auto& f = *static_cast<protocol::ChannelFile*>(file_.data());
    return std::atomic_ref<std::uint32_t>(f.attached).load(std::memory_order_acquire) != 0;
}

void CommandChannel::setHostClosed() noexcept {
    std::atomic_ref<std::uint32_t>(file().hostClosed).store(1, std::memory_order_release);
}

std::uint64_t CommandChannel::writeCount() const noexcept {
    auto& f = *static_cast<protocol::ChannelFile*>(file_.data());
    return std::atomic_ref<std::uint64_t>(f.writeCount).load(std::memory_order_acquire);
}

std::uint64_t CommandChannel::readCount() const noexcept {
    auto& f = *static_cast<protocol::ChannelFile*>(file_.data());
    return loadAcquire(f.readCount);
}

}  // namespace ostrevane
