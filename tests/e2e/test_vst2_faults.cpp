// Crashes inside VST2 plug-ins: what the host sees, and what survives.
#include <algorithm>

#include "crash_support.hpp"

using namespace vst2e2e;
using ostrevane::protocol::kStateFailed;

namespace {

std::optional<std::string> messageStartingWith(const ostrevane::Bridge& bridge, const std::string& prefix) {
    return bridge.log().waitFor([&](const std::string& m) { return m.rfind(prefix, 0) == 0; }, e2e::kLogWait);
}

}  // namespace

TEST(Vst2Faults, CrashInProcessingFaultsOnlyThatInstance) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto healthy = bridge.load(config(1, "gain"));
    auto crashing = bridge.load(config(2, "crash_process"));
    EXPECT_THROW(run(*crashing, Block(16)), ostrevane::PluginFault);

    const auto fault = messageStartingWith(bridge, "process fault: ");
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->rfind("process fault: seh=0xC0000005 at crash_process.dll+0x", 0), 0u) << *fault;
    EXPECT_TRUE(fault->ends_with(" (read @0x0)")) << *fault;
    EXPECT_TRUE(hasMessage(bridge, "process FAULTED id=2 0xC0000005"));
    EXPECT_EQ(acquire(crashing->header().state), kStateFailed);
    EXPECT_EQ(acquire(crashing->header().faultCode), 0xC0000005u);

    const Channels out = run(*healthy, Block(16, {constant(16, 0.5f)}));
    EXPECT_EQ(out[0], constant(16, 0.5f));
}

TEST(Vst2Faults, JumpToNullIsLocatedAsNull) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto instance = bridge.load(config(1, "crash_jump"));
    EXPECT_THROW(run(*instance, Block(16)), ostrevane::PluginFault);
    const auto fault = messageStartingWith(bridge, "process fault: ");
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(*fault, "process fault: seh=0xC0000005 at null (exec @0x0)");
}

// LOADSTATE leaves the plug-in in a doubtful state when it crashes: no more
// blocks. A crash while saving only fails the command.
TEST(Vst2Faults, LoadStateCrashStopsProcessingSaveStateCrashDoesNot) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto loadCrash = bridge.load(config(1, "crash_setchunk"));
    const auto state = loadCrash->saveState();
    EXPECT_THROW(loadCrash->loadState(state), ostrevane::PluginFault);
    EXPECT_TRUE(messageStartingWith(bridge, "LOADSTATE id=1 FAULTED seh=0xC0000005 at crash_setchunk.dll+0x"));
    EXPECT_TRUE(hasMessage(bridge, "LOADSTATE id=1 status=1 (4 bytes)"));
    EXPECT_EQ(acquire(loadCrash->header().state), kStateFailed);
    EXPECT_THROW(run(*loadCrash, Block(16)), ostrevane::Error);

    auto saveCrash = bridge.load(config(2, "bad_getchunk"));
    EXPECT_THROW(saveCrash->saveState(), ostrevane::Error);
    EXPECT_TRUE(messageStartingWith(bridge, "SAVESTATE id=2 FAULTED seh=0xC0000005 at bad_getchunk.dll+0x"));
    EXPECT_TRUE(hasMessage(bridge, "SAVESTATE id=2 status=1 (0 bytes)"));
    const Channels out = run(*saveCrash, Block(16, {constant(16, 0.5f)}));
    EXPECT_EQ(out[0], constant(16, 0.5f));
    EXPECT_EQ(acquire(saveCrash->header().state), ostrevane::protocol::kStateReady);
}

// A chunk size that no memory can hold fails the command; the bridge lives on.
TEST(Vst2Faults, AbsurdChunkSizeFailsSaveState) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto instance = bridge.load(config(1, "bad_getchunk"));
    ASSERT_TRUE(instance->queueParameter(0, 1.0));  // mode: absurd size
    run(*instance, Block(8));
    EXPECT_THROW(instance->saveState(), ostrevane::Error);
    EXPECT_TRUE(hasMessage(bridge, "SAVESTATE id=1 status=1 (0 bytes)"));
    const Channels out = run(*instance, Block(8, {constant(8, 0.5f)}));
    EXPECT_EQ(out[0], constant(8, 0.5f));
}

// A plug-in that recurses until its stack runs out faults like any other
// crash, and the thread that ran it takes a second overflow as well as the
// first: the command thread twice on one instance (which goes on processing),
// then two audio threads. A neighbour keeps every block meanwhile.
TEST(Vst2Faults, StackOverflowIsAFaultTwiceInARow) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    crashe2e::Neighbour neighbour(bridge, 1);

    crashe2e::askForCrash(bridge, "setrate", "stack");
    auto rateCrash = bridge.load(config(2, "crash_matrix"));
    for (int round = 1; round <= 2; ++round) {
        const auto mark = bridge.log().size();
        EXPECT_THROW(rateCrash->setSampleRate(96000), ostrevane::Error);
        const auto line = bridge.log().waitFor(
            [&](const std::string& m) { return m.starts_with("SETRATE id=2 FAULTED seh=0xC00000FD at crash_matrix.dll+0x"); },
            e2e::kLogWait);
        EXPECT_TRUE(line.has_value()) << "round " << round;
        EXPECT_TRUE(waitForMessageAfter(bridge, mark, "SETRATE id=2 hz=96000 status=1")) << "round " << round;
    }
    const Channels in{constant(16, 0.5f), constant(16, 0.25f)};
    EXPECT_EQ(run(*rateCrash, Block(16, in))[0], in[0]);

    crashe2e::askForCrash(bridge, "process", "stack");
    for (std::uint32_t id : {3u, 4u}) {
        auto blockCrash = bridge.load(config(id, "crash_matrix"));
        EXPECT_THROW(run(*blockCrash, Block(16)), ostrevane::PluginFault);
        EXPECT_TRUE(hasMessage(bridge, "process FAULTED id=" + std::to_string(id) + " 0xC00000FD"));
        EXPECT_EQ(blockCrash->faultCode(), 0xC00000FDu);
    }

    neighbour.stop();
    EXPECT_TRUE(neighbour.problems().empty()) << neighbour.problems().front();
    EXPECT_EQ(neighbour.completed(), neighbour.sent());
    EXPECT_TRUE(bridge.running());
}
