#include "core/command_channel.hpp"

#include <windows.h>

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

void logNotes(const ReadNotes& notes) {
    for (std::uint32_t i = 0; i < notes.longLinesDropped; ++i)
        logLine("run: command line longer than " + std::to_string(kMaxLineBytes) + " bytes dropped");
    if (notes.countFault)
        logLine("run: command channel writeCount=" + std::to_string(notes.faultWriteCount) +
                " is out of range of readCount=" + std::to_string(notes.faultReadCount) + "; skipping to writeCount");
}

}  // namespace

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
    connected_ = true;
    return true;
}

void CommandChannel::announce() {
    if (connected_) std::atomic_ref(file().attached).store(1, std::memory_order_release);
}

bool CommandChannel::readLine(std::string& line) {
    line.clear();
    if (!connected_) {
        return false;
    }
    ReadNotes notes;
    const bool complete = takeLine(file(), assembly_, line, notes);
    logNotes(notes);
    return complete;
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
