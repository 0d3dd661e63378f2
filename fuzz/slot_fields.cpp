// A block slot as a hostile host fills it: garbage frames, eventCount,
// events, transport and sequence numbers, read the way the audio thread
// reads them.
#include <atomic>
#include <cmath>
#include <memory>

#include "clap/clap_event_list.hpp"
#include "fuzz_input.hpp"
#include "transport/block_buffers.hpp"
#include "transport/pending_blocks.hpp"

using namespace ostrevane;

namespace {

constexpr float kCanary = 1234.5f;

// Comparisons go through memcmp: the fuzzer instruments every compare in a
// loop, which would make this target a hundred times slower.
void zeroAndCheckBounds(protocol::BlockSlot& slot) {
    static float canaries[protocol::kMaxFrames];
    static const float zeros[protocol::kMaxFrames] = {};
    std::fill(std::begin(canaries), std::end(canaries), kCanary);
    const std::uint32_t frames = clampedFrames(&slot);
    fuzz::check(frames <= protocol::kMaxFrames && frames <= slot.frames);
    for (auto& channel : slot.outputs) std::memcpy(channel, canaries, sizeof canaries);
    zeroOutputs(&slot, frames);
    for (const auto& channel : slot.outputs) {
        fuzz::check(std::memcmp(channel, zeros, frames * sizeof(float)) == 0);
        fuzz::check(std::memcmp(channel + frames, canaries, (protocol::kMaxFrames - frames) * sizeof(float)) == 0);
    }
}

void collectEvents(fuzz::Input& input, protocol::SharedBlock& shared, protocol::BlockSlot& slot) {
    static const auto list = std::make_unique<ClapEventList>();
    NoteRoute route;
    const std::uint8_t flags = input.take<std::uint8_t>();
    route.hasNotePort = flags & 1;
    route.acceptsMidi = flags & 2;
    route.notesAsMidi = flags & 4;
    shared.header.paramWrite = input.take<std::uint32_t>();
    shared.header.paramRead = input.take<std::uint32_t>();
    std::atomic<std::int32_t> depth{0};
    const std::uint32_t frames = clampedFrames(&slot);
    collectBlockEvents(*list, shared.header, slot, frames, route, depth);
    fuzz::check(depth.load() == 0);
    fuzz::check(list->size() <= ClapEventList::kCapacity);
    std::uint32_t lastTime = 0;
    for (std::uint32_t i = 0; i < list->size(); ++i) {
        const clap::EventHeader* event = list->at(i);
        fuzz::check(event != nullptr);
        fuzz::check(event->time >= lastTime && event->time < std::max<std::uint32_t>(frames, 1));
        lastTime = event->time;
    }
    fuzz::check(list->at(list->size()) == nullptr);
    const clap::EventTransport transport =
        blockTransport(slot, input.take<std::uint32_t>(), input.take<std::int32_t>(), input.take<std::int32_t>());
    fuzz::check(transport.header.type == clap::kEventTransport);
}

void findPending(fuzz::Input& input, protocol::SharedBlock& shared) {
    for (auto& slot : shared.slots) {
        slot.sequence = input.take<std::uint64_t>();
        slot.completed = input.take<std::uint64_t>();
    }
    const std::uint64_t expected = input.take<std::uint64_t>();
    const std::uint64_t found = smallestPendingSequence(shared, expected);
    bool anyPending = false;
    for (std::uint32_t i = 0; i < protocol::kSlotCount; ++i) {
        const protocol::BlockSlot& slot = shared.slots[i];
        const bool pending =
            slot.sequence >= expected && slot.completed < slot.sequence && slot.sequence % protocol::kSlotCount == i;
        if (!pending) continue;
        anyPending = true;
        fuzz::check(found != 0 && found <= slot.sequence);
    }
    if (!anyPending) fuzz::check(found == 0);
    if (found != 0) {
        const protocol::BlockSlot& slot = shared.slots[found % protocol::kSlotCount];
        fuzz::check(slot.sequence == found && found >= expected && slot.completed < found);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto shared = std::make_unique<protocol::SharedBlock>();
    fuzz::Input input(data, size);
    protocol::BlockSlot& slot = shared->slots[input.take<std::uint8_t>() % protocol::kSlotCount];
    // Everything before the audio buffers, as the host left it.
    const auto fields = input.bytes(offsetof(protocol::BlockSlot, inputs));
    std::memcpy(&slot, fields.data(), fields.size());
    zeroAndCheckBounds(slot);
    collectEvents(input, *shared, slot);
    findPending(input, *shared);
    return 0;
}
