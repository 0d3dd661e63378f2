// What the parts of Instance (instance.cpp, instance_blocks.cpp,
// instance_commands.cpp, instance_editor.cpp) share: reading the shared block
// and the bridge's log. Internal to the library.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrevane::detail {

using Clock = std::chrono::steady_clock;

// A field of the shared block that the bridge stores with release.
template <typename T>
T acquire(T& field) noexcept {
    return std::atomic_ref<T>(field).load(std::memory_order_acquire);
}

inline std::string idText(std::uint32_t id) { return std::to_string(id); }

// The first message in `messages` that starts with `start`.
inline std::string findStartingWith(const std::vector<std::string>& messages, const std::string& start) {
    for (const auto& m : messages)
        if (m.starts_with(start)) return m;
    return {};
}

}  // namespace ostrevane::detail
