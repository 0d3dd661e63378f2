// Accesses to fields of the shared block that the host reads while the bridge
// writes them. A value is stored before its serial is incremented, so a host
// that sees the serial change reads the new value.
#pragma once

#include <atomic>
#include <cstdint>

namespace ostrevane {

template <class T>
inline void storeShared(T& field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_release);
}

template <class T>
inline T loadShared(T& field) {
    return std::atomic_ref<T>(field).load(std::memory_order_acquire);
}

// Locked increment; sequentially consistent, so every store before it is
// visible to a reader that sees the new count.
inline void incrementShared(std::uint32_t& serial) {
    std::atomic_ref<std::uint32_t>(serial).fetch_add(1, std::memory_order_seq_cst);
}

}  // namespace ostrevane
