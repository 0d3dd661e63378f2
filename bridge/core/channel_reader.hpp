// Reading text lines out of the command channel's byte ring, with the host's
// counters distrusted. Pure; command thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
    bool countFaultSeen = false;
};

// What one takeLine call met that is worth a log line.
struct ReadNotes {
    std::uint32_t longLinesDropped = 0;
    bool countFault = false;  // the first bogus writeCount only
    std::uint64_t faultWriteCount = 0;
    std::uint64_t faultReadCount = 0;
};

// Takes the next complete line out of pending, reading the ring as far as
// needed, at most kMaxRingRead bytes at a time and one ring's worth per call;
// the line loses its "\n" and one "\r" before it. False when no complete line
// is there yet (the partial line stays in pending).
//
// The host's counters are not trusted: a writeCount more than the ring ahead
// of readCount (or behind it) cannot come from a host that keeps the rules,
// and the bytes it claims would be stale ring contents or gigabytes of them.
// The reader then skips to writeCount and drops the partial line; notes say
// so the first time.
bool takeLine(protocol::ChannelFile& channel, LineAssembly& assembly, std::string& line, ReadNotes& notes);

}  // namespace ostrevane
