// The command channel: a byte ring in a /dev/shm file that the host writes
// text commands into. The bridge only reads it (and stores `attached`).
// Command thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/shared_file_mapping.hpp"
#include "ostrevane/protocol/channel.hpp"

namespace ostrevane {

inline constexpr std::uint32_t kMaxRingRead = 4096;
// Longer than any LOAD line a host can mean (a Windows path of 32767 UTF-16
// units is at most 98301 UTF-8 bytes); a longer one is dropped, not stored.
inline constexpr std::size_t kMaxLineBytes = 262144;

// What the reader keeps between reads of the ring.
struct LineAssembly {
    std::string pending;          // bytes of a line that is not complete yet
    bool discarding = false;      // the current line grew past kMaxLineBytes: dropped up to its "\n"
    bool countFaultLogged = false;
};

// Takes the next complete line out of pending, reading the ring as far as
// needed, at most kMaxRingRead bytes at a time and one ring's worth per call;
// the line loses its "\n" and one "\r" before it. False when no complete line
// is there yet (the partial line stays in pending).
//
// The host's counters are not trusted: a writeCount more than the ring ahead
// of readCount (or behind it) cannot come from a host that keeps the rules,
// and the bytes it claims would be stale ring contents or gigabytes of them.
// The reader then skips to writeCount, drops the partial line and logs it the
// first time.
bool takeLine(protocol::ChannelFile& channel, LineAssembly& assembly, std::string& line);

class CommandChannel {
public:
    explicit CommandChannel(std::uint32_t hostPid) : hostPid_(hostPid) {}

    // Retries for about two seconds while the host creates the file; a wrong
    // magic fails at once. On false GetLastError() tells why.
    bool open(const std::wstring& pipeName);
    bool readLine(std::string& line);
    // hostClosed, then, with raw system calls and a host pid, kill(pid, 0).
    bool hostGone() const;
    void close();

private:
    protocol::ChannelFile& file() const { return *static_cast<protocol::ChannelFile*>(mapping_.view()); }

    SharedFileMapping mapping_;
    bool connected_ = false;
    LineAssembly assembly_;
    std::uint32_t hostPid_;
};

}  // namespace ostrevane
