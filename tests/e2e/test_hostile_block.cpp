// A host that writes garbage into every header and slot field of the shared
// block, on a seeded random schedule. Whatever it writes, each block it then
// queues properly must complete within a bounded wait (no hang, no spin), the
// bridge must write nothing past a slot's frames, the plug-in must not be
// faulted by it, and another instance of the same bridge must keep working.
//
// OSTREVANE_HOSTILE_SEED=<n> replays a schedule; the seed is printed.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <random>

#include "vst2_support.hpp"

using namespace vst2e2e;
using ostrevane::protocol::BlockHeader;
using ostrevane::protocol::BlockSlot;
using ostrevane::protocol::kMaxFrames;
using ostrevane::protocol::kSlotCount;

namespace {

constexpr int kRounds = 2000;  // per instance
constexpr float kCanary = -12345.0f;
constexpr auto kBlockWait = 10s;

template <class T>
void release(T& field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_release);
}

class Garbage {
public:
    explicit Garbage(std::uint64_t seed) : random_(seed) {}

    std::uint32_t word() { return pick(8) == 0 ? extreme32() : static_cast<std::uint32_t>(random_()); }
    std::int32_t offset() { return static_cast<std::int32_t>(word()); }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(random_() % n); }
    bool chance(std::uint32_t inOf) { return below(inOf) == 0; }

    double number() {
        switch (pick(6)) {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return pick(2) ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
        case 2: return std::numeric_limits<double>::max() * (pick(2) ? 1 : -1);
        case 3: return std::numeric_limits<double>::denorm_min();
        default: return std::uniform_real_distribution<double>(-1e6, 1e6)(random_);
        }
    }

    // A frame count: mostly in range, often the edges, sometimes far beyond.
    std::uint32_t frames() {
        switch (pick(5)) {
        case 0: return extreme32();
        case 1: return kMaxFrames + below(8) - 4;
        case 2: return below(4);
        default: return below(kMaxFrames + 1);
        }
    }

    void bytes(void* at, std::size_t size) {
        auto* out = static_cast<std::uint8_t*>(at);
        for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(random_());
    }

private:
    std::uint32_t pick(std::uint32_t n) { return below(n); }
    std::uint32_t extreme32() {
        constexpr std::uint32_t values[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 2049, 4096, 257};
        return values[pick(std::size(values))];
    }

    std::mt19937_64 random_;
};

void fillSlotFields(Garbage& garbage, BlockSlot& slot) {
    slot.frames = garbage.frames();
    slot.eventCount = garbage.chance(3) ? garbage.word() : garbage.below(300);
    slot.tempo = garbage.number();
    slot.samplePosition = garbage.number();
    slot.playing = garbage.word();
    slot.ppqPosition = garbage.number();
    slot.barStartPosition = garbage.number();
    garbage.bytes(slot.events, sizeof slot.events);
    for (auto& event : slot.events)
        if (garbage.chance(2)) event.frameOffset = garbage.offset();
}

// Every field the host owns, the ring counters of both sides and the fields
// that are only checked at LOAD.
void garbleHeader(Garbage& garbage, BlockHeader& header) {
    release(header.magic, garbage.word());
    release(header.version, garbage.word());
    release(header.blockBytes, garbage.word());
    release(header.instanceId, garbage.word());
    release(header.timeSigNumerator, garbage.offset());
    release(header.timeSigDenominator, garbage.offset());
    release(header.busEnableMask, garbage.word());
    for (int i = 0; i < 8; ++i) {
        auto& change = header.paramChanges[garbage.below(ostrevane::protocol::kParamRingSize)];
        change.paramId = garbage.chance(2) ? garbage.below(8) : garbage.word();
        change.value = garbage.number();
        change.frameOffset = garbage.offset();
    }
    const std::uint32_t read = std::atomic_ref(header.paramRead).load();
    // Near paramRead as a host would be, or anywhere at all.
    release(header.paramWrite, garbage.chance(2) ? read + garbage.below(2048) : garbage.word());
    if (garbage.chance(4)) release(header.paramRead, garbage.word());
    release(header.keyWrite, garbage.word());
    release(header.keyRead, garbage.word());
}

struct Tally {
    std::uint64_t queued = 0;  // blocks queued the proper way, each waited for
    std::uint64_t junk = 0;    // slots filled with garbage, sequence included
};

// Drives one loaded instance through the schedule; the seed and the tally
// come back for the report.
void attack(RawInstance& victim, Garbage& garbage, Tally& tally) {
    ostrevane::protocol::SharedBlock& shared = *victim.objects.block();
    std::uint32_t& requestWord = *victim.objects.requestWord();
    std::uint64_t sequence = 0;  // above every sequence written so far
    for (int round = 0; round < kRounds; ++round) {
        garbleHeader(garbage, shared.header);
        const std::uint32_t junkSlots = garbage.below(4);
        for (std::uint32_t i = 0; i < junkSlots; ++i) {
            BlockSlot& slot = shared.slots[garbage.below(kSlotCount)];
            fillSlotFields(garbage, slot);
            release(slot.completed, static_cast<std::uint64_t>(garbage.word()));
            // Behind, just ahead or far ahead of the bridge, in its own slot
            // or not.
            const std::uint64_t junkSequence = garbage.chance(3)   ? garbage.below(static_cast<std::uint32_t>(sequence) + 1)
                                               : garbage.chance(2) ? sequence + 1 + garbage.below(48)
                                                                   : sequence + garbage.word();
            release(slot.sequence, junkSequence);
            sequence = std::max(sequence, junkSequence);
            ++tally.junk;
        }

        // Then a block queued as the rules say, with garbage in its fields.
        ++sequence;
        BlockSlot& slot = shared.slots[sequence % kSlotCount];
        fillSlotFields(garbage, slot);
        for (auto& channel : slot.outputs) std::fill(std::begin(channel), std::end(channel), kCanary);
        release(slot.completed, std::uint64_t{0});
        release(slot.sequence, sequence);
        // The outputs end where the next slot begins; the bridge never writes
        // the host's fields there.
        const BlockSlot* next = sequence % kSlotCount + 1 < kSlotCount ? &slot + 1 : nullptr;
        const std::uint64_t nextSequence = next ? acquire(next->sequence) : 0;
        const std::uint32_t request = garbage.chance(4) ? garbage.word() | 1 : 1;
        if (std::atomic_ref(requestWord).exchange(request) == 0)
            ::syscall(SYS_futex, &requestWord, FUTEX_WAKE, 1, nullptr, nullptr, 0);
        ++tally.queued;

        const auto deadline = std::chrono::steady_clock::now() + kBlockWait;
        while (acquire(slot.completed) != sequence) {
            ASSERT_NE(acquire(shared.header.state), ostrevane::protocol::kStateFailed)
                << "faulted in round " << round << ", code " << std::hex << acquire(shared.header.faultCode);
            ASSERT_TRUE(std::chrono::steady_clock::now() < deadline) << "block " << sequence << " never completed";
            std::this_thread::sleep_for(50us);
        }
        // Nothing written past the block's frames, in any output channel.
        const std::uint32_t frames = std::min(slot.frames, kMaxFrames);
        for (std::uint32_t c = 0; c < ostrevane::protocol::kOutputChannels; ++c) {
            const float* channel = slot.outputs[c];
            ASSERT_TRUE(std::all_of(channel + frames, channel + kMaxFrames, [](float v) { return v == kCanary; }))
                << "round " << round << ": channel " << c << " written past frames " << frames;
        }
        if (next) ASSERT_EQ(acquire(next->sequence), nextSequence) << "round " << round << ": next slot overwritten";
    }
}

std::uint64_t chosenSeed() {
    if (const char* text = std::getenv("OSTREVANE_HOSTILE_SEED")) return std::strtoull(text, nullptr, 10);
    return std::random_device{}();
}

}  // namespace

TEST(HostileBlock, GarbageInEveryFieldNeverHangsFaultsOrOverrunsTheBridge) {
    const std::uint64_t seed = chosenSeed();
    std::cout << "hostile block seed " << seed << "\n";
    Garbage garbage(seed);

    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto witness = bridge.load(config(1, "gain"));
    const std::string victims[] = {
        fixture("gain"),
        (e2e::pluginDir() / "vst3" / "aux_buses.vst3").string(),
        (e2e::pluginDir() / "gain.clap").string(),
    };
    Tally tally;
    std::uint32_t id = 2;
    for (const std::string& path : victims) {
        SCOPED_TRACE(path);
        RawInstance victim(bridge, id++, path);
        ASSERT_EQ(victim.state, ostrevane::protocol::kStateReady);
        attack(victim, garbage, tally);
        if (HasFatalFailure()) break;

        const Channels out = run(*witness, Block(16, {constant(16, 0.25f), constant(16, 0.5f)}));
        EXPECT_EQ(out[0][15], 0.25f);
        EXPECT_EQ(out[1][15], 0.5f);
    }
    std::cout << "hostile block: " << tally.queued << " blocks queued and completed, " << tally.junk
              << " garbage slots, seed " << seed << "\n";
    RecordProperty("blocks", static_cast<int>(tally.queued + tally.junk));
}
