#include "editor/key_ring.hpp"

#include "core/shared_fields.hpp"

namespace ostrevane {

bool pushEditorKey(protocol::BlockHeader& header, std::uint32_t virtualKey) noexcept {
    const std::uint32_t written = std::atomic_ref<std::uint32_t>(header.keyWrite).load(std::memory_order_relaxed);
    const std::uint32_t read = loadShared(header.keyRead);
    if (written - read > protocol::kKeyRingSize - 1) return false;
    header.keys[written & (protocol::kKeyRingSize - 1)] = protocol::KeyRecord{virtualKey, 0};
    storeShared(header.keyWrite, written + 1);
    return true;
}

}  // namespace ostrevane
