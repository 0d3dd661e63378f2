// The 64-byte response region of an instance. It belongs to the host, except
// for an opt-in completion signal: a host that stores kCompletionSignalRequested
// in `completionSignal` (before LOAD) may sleep on `completionSerial` with a
// shared futex wait instead of polling `completed`. The bridge then, after
// every `completed` store and after a crash has set `state` 2, increments
// `completionSerial` and, when `completionWaiters` is non-zero, wakes it with
// a shared futex wake. A host that never asks sees the region left alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrevane::protocol {

inline constexpr std::uint32_t kCompletionSignalRequested = 0x4B41574F;  // bytes "OWAK"

struct ResponseRegion {
    std::uint32_t completionSignal;   // host
    std::uint32_t completionSerial;   // bridge, locked increment
    std::uint32_t completionWaiters;  // host: threads about to sleep on the serial
    std::uint8_t reserved[52];
};

static_assert(offsetof(ResponseRegion, completionSignal) == 0);
static_assert(offsetof(ResponseRegion, completionSerial) == 4);
static_assert(offsetof(ResponseRegion, completionWaiters) == 8);
static_assert(sizeof(ResponseRegion) == 64);

}  // namespace ostrevane::protocol
