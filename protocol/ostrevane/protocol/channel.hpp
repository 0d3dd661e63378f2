// Command channel: a byte ring in a /dev/shm file that the host writes text
// commands into and the bridge reads. Shared by the bridge and the host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrevane::protocol {

inline constexpr char kChannelMagic[4] = {'O', 'B', 'R', 'G'};
inline constexpr std::uint32_t kChannelRingBytes = 65536;
inline constexpr std::uint32_t kChannelFileBytes = 65600;

// Host writes a command's bytes first, then advances writeCount; it never runs
// more than kChannelRingBytes ahead of readCount. A host may then futex-wake
// writeCount's address (shared, the low 32 bits on x86) so that the bridge
// takes the line at once instead of at its next poll. The counters are
// free-running and accessed as single aligned 64-bit loads and stores.
struct ChannelFile {
    char magic[4];                 // "OBRG", host
    std::uint32_t reserved0;
    std::uint32_t attached;        // bridge stores 1 once it accepted the channel
    std::uint32_t hostClosed;      // host: non-zero means the host has gone
    std::uint64_t writeCount;      // host
    std::uint64_t readCount;       // bridge
    std::uint8_t reserved1[32];
    std::uint8_t ring[kChannelRingBytes];  // stream byte k at ring[k % 65536]
};

static_assert(offsetof(ChannelFile, magic) == 0x00);
static_assert(offsetof(ChannelFile, attached) == 0x08);
static_assert(offsetof(ChannelFile, hostClosed) == 0x0C);
static_assert(offsetof(ChannelFile, writeCount) == 0x10);
static_assert(offsetof(ChannelFile, readCount) == 0x18);
static_assert(offsetof(ChannelFile, ring) == 0x40);
static_assert(sizeof(ChannelFile) == kChannelFileBytes);

}  // namespace ostrevane::protocol
