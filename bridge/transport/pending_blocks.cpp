/*
 * Scans every slot once and keeps the lowest pending sequence, so slot order does not matter.
 */
#include "transport/pending_blocks.hpp"

#include <atomic>

namespace ostrevane {

std::uint64_t smallestPendingSequence(const protocol::SharedBlock& shared, std::uint64_t expected) noexcept {
    std::uint64_t smallest = 0;
    for (std::uint32_t i = 0; i < protocol::kSlotCount; ++i) {
        const protocol::BlockSlot& slot = shared.slots[i];
        const std::uint64_t sequence = std::atomic_ref<const std::uint64_t>(slot.sequence).load(std::memory_order_acquire);
        const std::uint64_t completed = std::atomic_ref<const std::uint64_t>(slot.completed).load(std::memory_order_relaxed);
        if (sequence < expected || completed >= sequence || sequence % protocol::kSlotCount != i) continue;
        // 0 can mean "none yet" because sequence 0 never gets here: completed >= 0 always holds.
        // With 53 and 51 pending and 50 expected, the result is 51.
        if (smallest == 0 || sequence < smallest) smallest = sequence;
    }
    return smallest;
}

}  // namespace ostrevane
