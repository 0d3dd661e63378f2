// Loading and unloading VST2 plug-ins: outcomes in `state` and the log, the
// start-up and shut-down call sequences, and teardown of a reused id.
#include <algorithm>

#include "vst2_support.hpp"

using namespace vst2e2e;
using ostrevane::protocol::kStateFailed;
using ostrevane::protocol::kStateReady;

namespace {

std::vector<std::string> startUp(std::uint32_t rate, std::uint32_t block) {
    return {"open", "rate " + std::to_string(rate), "block " + std::to_string(block), "mains 1", "start"};
}
const std::vector<std::string> kShutDown = {"stop", "mains 0", "close"};

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(Vst2Loading, ReadyPublishesLayoutAndStartsTheAudioThread) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    RawInstance loaded(bridge, 1, fixture("latency_negative"));
    EXPECT_EQ(loaded.state, kStateReady);
    EXPECT_TRUE(hasMessage(bridge, "LOAD id=1 Ready"));
    EXPECT_TRUE(hasMessage(bridge, "load: SUCCESS (params=0 ins=2 outs=2 latency=-5 flags=0x00000010)"));
    EXPECT_EQ(acquire(loaded.header().latency), 0);
    EXPECT_EQ(acquire(loaded.header().latencySerial), 1u);
    EXPECT_EQ(acquire(loaded.header().numInputs), 2);
    EXPECT_EQ(acquire(loaded.header().numOutputs), 2);
    EXPECT_EQ(acquire(loaded.header().editorAvailability), 2u);
}

// A load that fails leaves the instance in the table with state 2 and says why.
TEST(Vst2Loading, FailuresAndFaultsAreReportedInStateAndLog) {
    struct Case {
        std::string path;
        std::string reason;  // the loader's line before "LOAD id=N FAILED/FAULTED"
        bool faulted;
    };
    const Case cases[] = {
        {fixture("does_not_exist"), "load: LoadLibrary FAILED gle=", false},
        {"C:\\windows\\system32\\version.dll", "load: no VSTPluginMain/main export", false},
        {fixture("bad_magic"), "load: entry returned null / bad magic", false},
        {fixture("crash_entry"), "seh=0xC0000005 at crash_entry.dll+0x", true},
        {fixture("crash_open"), "seh=0xC0000005 at crash_open.dll+0x", true},
    };
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    std::uint32_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ++id;
        const auto mark = bridge.log().size();
        RawInstance instance(bridge, id, c.path);
        EXPECT_EQ(instance.state, kStateFailed);
        const auto outcome = bridge.log().waitForText("LOAD id=" + std::to_string(id) + " F", e2e::kLogWait);
        ASSERT_TRUE(outcome.has_value());
        const auto messages = bridge.log().messagesFrom(mark);
        if (c.faulted) {
            EXPECT_EQ(outcome->rfind("LOAD id=" + std::to_string(id) + " FAULTED seh=0xC0000005 at ", 0), 0u) << *outcome;
            EXPECT_NE(outcome->find(c.reason), std::string::npos) << *outcome;
        } else {
            EXPECT_EQ(*outcome, "LOAD id=" + std::to_string(id) + " FAILED");
            const bool found = std::any_of(messages.begin(), messages.end(),
                                           [&](const std::string& m) { return m.rfind(c.reason, 0) == 0; });
            EXPECT_TRUE(found) << c.reason;
        }
    }
    // The bridge survived every one of them.
    RawInstance healthy(bridge, 99, fixture("gain"));
    EXPECT_EQ(healthy.state, kStateReady);
}

TEST(Vst2Loading, MainExportIsFoundAsFallback) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto instance = bridge.load(config(1, "main_export_only"));
    const Channels out = run(*instance, Block(16, {constant(16, 0.5f), constant(16, -0.5f)}));
    EXPECT_EQ(out[0], constant(16, 0.5f));
}

TEST(Vst2Loading, ZeroRateAndBlockReachThePluginAsDefaults) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    RawInstance instance(bridge, 1, fixture("lifecycle_journal"), 0, 0);
    ASSERT_EQ(instance.state, kStateReady);
    EXPECT_EQ(journal(bridge, 1), startUp(44100, 2048));
}

// The old plug-in is shut down completely before the new one is opened, and
// UNLOAD shuts a running plug-in down in order. (The library is released in
// between, so the journal numbers the new instance 1 again.)
TEST(Vst2Loading, ReusedIdTearsTheOldInstanceDownFirst) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    const auto both = concat(concat(startUp(48000, 256), kShutDown), startUp(44100, 512));
    {
        RawInstance first(bridge, 5, fixture("lifecycle_journal"), 48000, 256);
        ASSERT_EQ(first.state, kStateReady);
        // The same objects serve the new LOAD of this id. (`state` is set
        // before the Ready line is logged, so count both Ready lines.)
        bridge.send("LOAD 5 44100 512 " + fixture("lifecycle_journal"));
        ASSERT_TRUE(waitForMessageAfter(bridge, 0, "LOAD id=5 Ready", 2));
        EXPECT_EQ(journal(bridge, 1), both);
    }
    EXPECT_EQ(journal(bridge, 1), concat(both, kShutDown));
}

// A faulted plug-in's state is doubtful: teardown must not call into it.
TEST(Vst2Loading, UnloadOfAFaultedInstanceMakesNoPluginCall) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto instance = bridge.load(config(1, "lifecycle_journal"));
    EXPECT_THROW(run(*instance, Block(8, {constant(8, 999.0f)})), ostrevane::PluginFault);
    instance.reset();
    ASSERT_TRUE(hasMessage(bridge, "UNLOAD id=1"));
    EXPECT_EQ(journal(bridge, 1), startUp(44100, 2048));
}

TEST(Vst2Loading, UnloadOfAnIdleInstanceReturnsPromptly) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto instance = bridge.load(config(1, "gain"));
    run(*instance, Block(32, {constant(32, 1.0f)}));
    std::this_thread::sleep_for(100ms);  // the audio thread is asleep in its wait
    const auto start = std::chrono::steady_clock::now();
    instance.reset();
    ASSERT_TRUE(hasMessage(bridge, "UNLOAD id=1"));
    // One command poll (48 ms) plus the teardown; generous for a shared machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}
