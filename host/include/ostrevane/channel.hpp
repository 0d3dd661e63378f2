// The host side of the command channel: a byte ring in a /dev/shm file that the
// host writes one-line commands into and the bridge reads.
//
// Thread: one writer (the DAW's command thread). Nothing here runs on an
// audio thread: writing may wait for the bridge to make room.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <ostrevane/protocol/channel.hpp>
#include <ostrevane/shared_memory.hpp>

namespace ostrevane {

// Bytes the host may still put into the ring without overtaking the reader.
std::uint64_t channelRoom(std::uint64_t writeCount, std::uint64_t readCount) noexcept;

// Writes bytes into a channel's ring: the bytes first, then writeCount with a
// release store and a futex wake of the bridge, never more than the ring size
// ahead of readCount. A write longer than the room is made in pieces as the
// reader frees space.
class ChannelWriter {
public:
    explicit ChannelWriter(protocol::ChannelFile& file) noexcept : file_(file) {}

    // Throws TimeoutError when the reader frees no room for `timeout`.
    void write(std::string_view bytes, std::chrono::milliseconds timeout);
    // Writes as much of `bytes` as fits now (possibly nothing); returns that count.
    std::size_t writeSome(std::string_view bytes) noexcept;

private:
    protocol::ChannelFile& file_;
};

// Owns the channel file: created with the magic, counters 0 and hostClosed 0.
class CommandChannel {
public:
    // A name nobody else uses: "OstrevaneChannel_<pid>_<n>".
    static std::string uniqueName();

    explicit CommandChannel(std::string name = uniqueName());

    const std::string& name() const noexcept { return file_.name(); }
    // The value for the bridge's --pipe option.
    std::string pipeArgument() const { return "\\\\.\\pipe\\" + name(); }

    // Raw bytes, no line ending added (tests send split and malformed lines).
    void write(std::string_view bytes,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::size_t writeSome(std::string_view bytes) noexcept { return writer_.writeSome(bytes); }

    bool attached() const noexcept;
    // Once the bridge has attached it holds its own mapping: the name can go.
    void unlinkFile() noexcept { file_.unlinkNow(); }
    void setHostClosed() noexcept;
    std::uint64_t writeCount() const noexcept;
    std::uint64_t readCount() const noexcept;

    protocol::ChannelFile& file() noexcept { return *static_cast<protocol::ChannelFile*>(file_.data()); }

private:
    SharedMemoryFile file_;
    ChannelWriter writer_;
};

}  // namespace ostrevane
