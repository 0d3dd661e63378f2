#include "core/channel_reader.hpp"

#include <algorithm>
#include <atomic>

namespace ostrevane {
namespace {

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

bool takeLine(protocol::ChannelFile& channel, LineAssembly& assembly, std::string& line, ReadNotes& notes) {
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
            if (!assembly.discarding) ++notes.longLinesDropped;
            pending.erase(0, newline + 1);
            assembly.discarding = false;
            searchFrom = 0;
            continue;
        }
        if (!assembly.discarding && pending.size() > kMaxLineBytes) {
            ++notes.longLinesDropped;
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
            if (!assembly.countFaultSeen) {
                notes.countFault = true;
                notes.faultWriteCount = written;
                notes.faultReadCount = read;
            }
            assembly.countFaultSeen = true;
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

}  // namespace ostrevane
