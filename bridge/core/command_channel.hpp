// The command channel: a byte ring in a /dev/shm file that the host writes
// text commands into. The bridge only reads it (and stores `attached`).
// Command thread only.
#pragma once

#include <cstdint>
#include <string>

#include "core/channel_reader.hpp"
#include "core/shared_file_mapping.hpp"
#include "ostrevane/protocol/channel.hpp"

namespace ostrevane {

class CommandChannel {
public:
    explicit CommandChannel(std::uint32_t hostPid) : hostPid_(hostPid) {}

    // Retries for about two seconds while the host creates the file; a wrong
    // magic fails at once. On false GetLastError() tells why.
    bool open(const std::wstring& pipeName);
    // Tells the host (`attached`) that commands are taken from now on.
    void announce();
    bool readLine(std::string& line);
    // The host's write counter, for a wait on it; only while open.
    std::uint64_t& writeCount() const { return file().writeCount; }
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
