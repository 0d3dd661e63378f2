// VST3 state ("OXV3": component state, then controller state), parameter
// lists, latency reported late through restartComponent, and a crash in
// process that takes down only its own instance.
#include <cstring>

#include <ostrevane/protocol/parameter_flags.hpp>

#include "vst3_support.hpp"

using namespace vst3e2e;

namespace {

std::uint64_t field(const std::vector<std::uint8_t>& blob, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(blob[at + i]) << (8 * i);
    return value;
}

const ostrevane::ParameterInfo* parameter(const std::vector<ostrevane::ParameterInfo>& list, std::uint32_t id) {
    for (const auto& p : list)
        if (p.id == id) return &p;
    return nullptr;
}

// The fixtures' component state: "FXS1", count, (id, double) pairs.
std::vector<std::uint8_t> componentState(std::uint32_t id, double value) {
    std::vector<std::uint8_t> bytes(20);
    std::memcpy(bytes.data(), "FXS1", 4);
    const std::uint32_t count = 1;
    std::memcpy(bytes.data() + 4, &count, 4);
    std::memcpy(bytes.data() + 8, &id, 4);
    std::memcpy(bytes.data() + 12, &value, 8);
    return bytes;
}

std::vector<std::uint8_t> container(const std::vector<std::uint8_t>& component,
                                    const std::vector<std::uint8_t>& controller) {
    std::vector<std::uint8_t> blob = {'O', 'X', 'V', '3', 1, 0, 0, 0};
    for (const std::size_t length : {component.size(), controller.size()})
        for (int i = 0; i < 8; ++i) blob.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(length) >> (8 * i)));
    blob.insert(blob.end(), component.begin(), component.end());
    blob.insert(blob.end(), controller.begin(), controller.end());
    return blob;
}

float gainOut(ostrevane::Instance& instance) { return run(instance, Block(16, {constant(16, 0.25f), constant(16, 0.25f)}))[0][0]; }

}  // namespace

struct RoundTripCase {
    const char* fixture;
    std::uint64_t controllerLength;
};

// Gain (parameter 0) goes through the component state, the controller's zoom
// (read-only parameter 100) through the controller state.
TEST(Vst3State, SaveAndLoadRoundTripWithBothStates) {
    const RoundTripCase cases[] = {{"gain", 12}, {"single_object", 20}};
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    std::uint32_t id = 1;
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::vector<std::uint8_t> blob;
        {
            auto source = bridge.load(bundleConfig(id++, c.fixture));
            ASSERT_TRUE(source->queueParameter(0, 1.0));
            ASSERT_TRUE(source->queueParameter(100, 0.75));
            EXPECT_EQ(gainOut(*source), 0.5f);
            blob = source->saveState();  // applies the automation to the controller first
        }
        ASSERT_EQ(blob.size(), 24 + 20 + c.controllerLength);
        EXPECT_EQ(std::string(blob.begin(), blob.begin() + 4), "OXV3");
        EXPECT_EQ(field(blob, 4, 4), 1u);
        EXPECT_EQ(field(blob, 8, 8), 20u);
        EXPECT_EQ(field(blob, 16, 8), c.controllerLength);

        auto target = bridge.load(bundleConfig(id++, c.fixture));
        EXPECT_EQ(gainOut(*target), 0.25f);
        target->loadState(blob);
        EXPECT_EQ(gainOut(*target), 0.5f);
        const auto params = target->parameters();
        ASSERT_NE(parameter(params, 0), nullptr);
        EXPECT_EQ(parameter(params, 0)->value, 1.0);
        EXPECT_EQ(parameter(params, 0)->name, "Gain");
        EXPECT_EQ(parameter(params, 0)->flags, 0u);
        if (std::string(c.fixture) == "gain") {
            ASSERT_NE(parameter(params, 100), nullptr);
            EXPECT_EQ(parameter(params, 100)->value, 0.75);
            // Read-only, and without kCanAutomate not automatable either.
            EXPECT_EQ(parameter(params, 100)->flags,
                      ostrevane::protocol::kParamReadOnly | ostrevane::protocol::kParamNotAutomatable);
        }
    }
    EXPECT_FALSE(journalHas(bridge, "single_object", "single setComponentState"));
}

// What reaches which half for blobs that are not a full container.
TEST(Vst3State, BlobsThatAreNotAFullContainerGoToTheComponentWhole) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto instance = bridge.load(bundleConfig(1, "gain"));

    // A plain component state written by another host.
    const std::size_t mark0 = journal(bridge, "gain").size();
    instance->loadState(componentState(0, 0.75));
    EXPECT_EQ(gainOut(*instance), 0.375f);
    auto lines = journal(bridge, "gain");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(mark0), lines.end()),
              (std::vector<std::string>{"component setState ok", "controller setComponentState ok"}));

    // A container without controller state: setComponentState, no setState.
    const std::size_t mark1 = lines.size();
    instance->loadState(container(componentState(0, 0.25), {}));
    EXPECT_EQ(gainOut(*instance), 0.125f);
    lines = journal(bridge, "gain");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(mark1), lines.end()),
              (std::vector<std::string>{"component setState ok", "controller setComponentState ok"}));

    // Lengths one byte short of the blob: the whole blob, magic included, goes
    // to the component, which refuses it; so does a 23-byte blob.
    std::vector<std::uint8_t> longer = container(componentState(0, 1.0), {});
    longer.push_back(0);
    EXPECT_THROW(instance->loadState(longer), ostrevane::Error);
    EXPECT_THROW(instance->loadState(std::vector<std::uint8_t>(longer.begin(), longer.begin() + 23)),
                 ostrevane::Error);
    EXPECT_EQ(gainOut(*instance), 0.125f);
}

TEST(Vst3State, ParametersListTheControllersValues) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto instance = bridge.load(bundleConfig(1, "event_probe"));
    const auto params = instance->parameters();
    ASSERT_EQ(params.size(), 4u);
    const std::vector<std::pair<std::uint32_t, std::string>> expected = {
        {1, "Modulation"}, {2, "Bend"}, {3, "Cutoff"}, {100, "Zoom"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(params[i].id, expected[i].first);
        EXPECT_EQ(params[i].name, expected[i].second);
        EXPECT_EQ(params[i].min, 0.0);
        EXPECT_EQ(params[i].max, 1.0);
    }
    EXPECT_EQ(params[1].value, 0.5);
    auto crash = bridge.load(bundleConfig(2, "crash_process"));
    EXPECT_TRUE(crash->parameters().empty());  // no controller: an empty list
}

// Latency that changes once a setting arrives is announced through
// restartComponent and published by the next idle tick.
TEST(Vst3State, LatencyAnnouncedByRestartComponentIsPublished) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto instance = bridge.load(bundleConfig(1, "latency_restart"));
    EXPECT_EQ(instance->latency(), 64);
    instance->pollChanges();
    ASSERT_TRUE(instance->queueParameter(5, 0.256));
    run(*instance, Block(16));
    ASSERT_TRUE(eventually([&] { return instance->latency() == 256; }));
    const ostrevane::InstanceChanges changes = instance->pollChanges();
    EXPECT_TRUE(changes.latencyChanged);
    EXPECT_EQ(changes.latency, 256);
    // The change came from the host's own automation: no edit is reported.
    EXPECT_FALSE(changes.parametersEdited);
}

TEST(Vst3Faults, ACrashInProcessFaultsOnlyItsInstance) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto vst2 = bridge.load(vst2e2e::config(1, "gain", 48000, 128));
    auto crashing = bridge.load(bundleConfig(2, "crash_process", 48000, 128));
    const Block block(128, {constant(128, 0.5f), constant(128, -0.5f)});
    for (int i = 0; i < 20; ++i) ASSERT_EQ(run(*vst2, block)[0], constant(128, 0.5f));

    EXPECT_THROW(run(*crashing, block), ostrevane::PluginFault);
    EXPECT_TRUE(crashing->faulted());
    EXPECT_EQ(crashing->faultCode(), 0xC0000005u);
    EXPECT_TRUE(hasMessage(bridge, "process fault: "));

    for (int i = 0; i < 50; ++i) {
        const Channels out = run(*vst2, block);
        ASSERT_EQ(out[0], constant(128, 0.5f)) << i;
        ASSERT_EQ(out[1], constant(128, -0.5f)) << i;
    }
    EXPECT_FALSE(vst2->faulted());
    // The faulted instance still answers the state commands.
    EXPECT_TRUE(crashing->parameters().empty());
}
