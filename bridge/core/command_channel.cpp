#include "core/command_channel.hpp"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/linux_syscalls.hpp"
#include "core/paths.hpp"

namespace ostrevane {
namespace {

constexpr int kOpenTries = 100;
constexpr DWORD kOpenRetryMs = 20;
constexpr long kEperm = 1;

static_assert(std::atomic_ref<std::uint64_t>::is_always_lock_free,
              "the channel counters must be single 64-bit accesses");

// Copies stream bytes [from, from + count) out of the ring, across its wrap.
void appendRingBytes(const protocol::ChannelFile& channel, std::uint64_t from, std::uint32_t count,
                     std::string& out) {
    const std::uint32_t offset = static_cast<std::uint32_t>(from % protocol::kChannelRingBytes);
    const std::uint32_t first = std::min(count, protocol::kChannelRingBytes - offset);
    const char* ring = reinterpret_cast<const char*>(channel.ring);
    out.append(ring + offset, first);
    out.append(ring, count - first);
}

// Moves the first line of pending (ending at newline) into line.
void splitOff(std::string& pending, std::size_t newline, std::string& line) {
    line.assign(pending, 0, newline);
    pending.erase(0, newline + 1);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
}

}  // namespace

bool takeLine(protocol::ChannelFile& channel, std::string& pending, std::string& line) {
    line.clear();
    std::size_t searchFrom = 0;
    for (;;) {
        const std::size_t newline = pending.find('\n', searchFrom);
        if (newline != std::string::npos) {
            splitOff(pending, newline, line);
            return true;
        }
        searchFrom = pending.size();
        // writeCount before the ring bytes, readCount after them.
        const std::uint64_t written = std::atomic_ref(channel.writeCount).load(std::memory_order_acquire);
        const std::uint64_t read = std::atomic_ref(channel.readCount).load(std::memory_order_relaxed);
        const std::uint32_t available =
            std::min(static_cast<std::uint32_t>(written) - static_cast<std::uint32_t>(read), kMaxRingRead);
        if (available == 0) {
            return false;
        }
        appendRingBytes(channel, read, available, pending);
        std::atomic_ref(channel.readCount).store(read + available, std::memory_order_release);
    }
}

bool CommandChannel::open(const std::wstring& pipeName) {
    const std::string name = shmFileName(pipeName);
    bool mapped = false;
    for (int attempt = 0; attempt < kOpenTries && !mapped; ++attempt) {
        if (attempt > 0) {
            Sleep(kOpenRetryMs);  // the host may still be creating the file
        }
        mapped = mapping_.open(name, protocol::kChannelFileBytes);
    }
    if (!mapped) {
        return false;
    }
    if (std::memcmp(file().magic, protocol::kChannelMagic, sizeof protocol::kChannelMagic) != 0) {
        mapping_.close();
        return false;
    }
    std::atomic_ref(file().attached).store(1, std::memory_order_release);
    connected_ = true;
    return true;
}

bool CommandChannel::readLine(std::string& line) {
    line.clear();
    if (!connected_) {
        return false;
    }
    return takeLine(file(), pending_, line);
}

bool CommandChannel::hostGone() const {
    if (!connected_) {
        return false;
    }
    if (std::atomic_ref(file().hostClosed).load(std::memory_order_relaxed) != 0) {
        return true;
    }
    if (!linuxSyscallsAvailable() || hostPid_ == 0) {
        return false;
    }
    const long result = sysKill(static_cast<std::int32_t>(hostPid_), 0);
    return result != 0 && result != -kEperm;  // -EPERM: it exists, we may not signal it
}

void CommandChannel::close() {
    connected_ = false;
    pending_.clear();
    mapping_.close();
}

}  // namespace ostrevane
