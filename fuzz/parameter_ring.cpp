// The parameter rings: the host's ring in the shared block with garbage
// counters and entries, as the audio thread drains it, and the bridge's own
// ring from the audio thread to the VST3 controller, against a model.
#include <deque>
#include <memory>

#include "fuzz_input.hpp"
#include "transport/host_parameter_ring.hpp"
#include "vst3/parameter_ring.hpp"

using namespace ostrevane;

namespace {

void drainHostRing(fuzz::Input& input) {
    static const auto header = std::make_unique<protocol::BlockHeader>();
    header->paramWrite = input.take<std::uint32_t>();
    header->paramRead = input.take<std::uint32_t>();
    const auto changes = input.bytes(sizeof header->paramChanges);
    std::memcpy(header->paramChanges, changes.data(), changes.size());
    const std::uint32_t limit = input.take<std::uint32_t>();
    const std::uint32_t read = header->paramRead;
    const std::uint32_t waiting = header->paramWrite - read;
    std::uint32_t seen = 0;
    const std::uint32_t taken = drainHostParameters(*header, limit, [&](const protocol::ParamChange& change) {
        const protocol::ParamChange& expected = header->paramChanges[(read + seen) % protocol::kParamRingSize];
        fuzz::check(std::memcmp(&change, &expected, sizeof change) == 0);
        ++seen;
        fuzz::check(header->paramRead == read + seen);  // consumed before it is handed over
    });
    fuzz::check(taken == seen);
    fuzz::check(taken <= protocol::kParamRingSize && taken <= limit && taken <= waiting);
    fuzz::check(taken == waiting || taken == limit || taken == protocol::kParamRingSize);
    fuzz::check(header->paramRead == read + taken);
}

void runBridgeRing(fuzz::Input& input) {
    static const auto ring = std::make_unique<ParameterRing>();
    ParameterRingEntry entry{};
    while (ring->pop(entry)) {
    }
    std::deque<ParameterRingEntry> model;
    while (!input.empty()) {
        const std::uint8_t op = input.take<std::uint8_t>();
        const std::uint32_t count = 1 + op % 64 * 32;  // bursts up to past the capacity
        for (std::uint32_t i = 0; i < count; ++i) {
            if (op & 0x80) {
                const bool popped = ring->pop(entry);
                fuzz::check(popped == !model.empty());
                if (!popped) break;
                fuzz::check(entry.id == model.front().id && entry.sampleOffset == model.front().sampleOffset);
                model.pop_front();
            } else {
                const ParameterRingEntry pushed{input.take<std::uint32_t>(), 0.5, static_cast<std::int32_t>(i)};
                const bool stored = ring->push(pushed);
                fuzz::check(stored == (model.size() < ParameterRing::kCapacity));
                if (stored) model.push_back(pushed);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    if (input.take<std::uint8_t>() & 1) {
        drainHostRing(input);
    } else {
        runBridgeRing(input);
    }
    return 0;
}
