#include "core/command_channel.hpp"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "core/linux_syscalls.hpp"
#include "core/log.hpp"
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

void logLongLine() {
    logLine("run: command line longer than " + std::to_string(kMaxLineBytes) + " bytes dropped");
}

void logCountFault(std::uint64_t written, std::uint64_t read) {
    logLine("run: command channel writeCount=" + std::to_string(written) + " is out of range of readCount=" +
            std::to_string(read) + "; skipping to writeCount");
}

}  // namespace

bool takeLine(protocol::ChannelFile& channel, LineAssembly& assembly, std::string& line) {
    line.clear();
    std::string& pending = assembly.pending;
    std::size_t searchFrom = 0;
    std::uint64_t taken = 0;
    for (;;) {
        const std::size_t newline = pending.find('\n', searchFrom);
        if (newline != std::string::npos) {
            if (!assembly.discarding && newline <= kMaxLineBytes) {
                splitOff(pending, newline, line);
                return true;
            }
            if (!assembly.discarding) logLongLine();
            pending.erase(0, newline + 1);
            assembly.discarding = false;
            searchFrom = 0;
            continue;
        }
        if (!assembly.discarding && pending.size() > kMaxLineBytes) {
            logLongLine();
            assembly.discarding = true;
        }
        if (assembly.discarding) pending.clear();
        searchFrom = pending.size();
        // Back to the message loop after one ring's worth, however fast the
        // host writes.
        if (taken >= protocol::kChannelRingBytes) return false;

        // writeCount before the ring bytes, readCount after them.
        const std::uint64_t written = std::atomic_ref(channel.writeCount).load(std::memory_order_acquire);
        const std::uint64_t read = std::atomic_ref(channel.readCount).load(std::memory_order_relaxed);
        const std::uint64_t ahead = written - read;
        if (ahead > protocol::kChannelRingBytes) {
            if (!assembly.countFaultLogged) logCountFault(written, read);
            assembly.countFaultLogged = true;
            pending.clear();
            assembly.discarding = false;
            std::atomic_ref(channel.readCount).store(written, std::memory_order_release);
            return false;
        }
        const auto available = static_cast<std::uint32_t>(std::min<std::uint64_t>(ahead, kMaxRingRead));
        if (available == 0) {
            return false;
        }
        appendRingBytes(channel, read, available, pending);
        taken += available;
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
    return takeLine(file(), assembly_, line);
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
    assembly_ = LineAssembly{};
    mapping_.close();
}

}  // namespace ostrevane
