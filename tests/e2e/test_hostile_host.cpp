// A host that breaks the rules, by mistake or corruption, must never make the
// bridge spin, grow or end, nor act on an instance it did not name.
#include "vst2_support.hpp"

using namespace vst2e2e;
using Clock = std::chrono::steady_clock;

namespace {

template <class Predicate>
bool waitUntil(Predicate&& predicate, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = Clock::now() + timeout;
    while (!predicate()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::size_t countOf(const ostrevane::Bridge& bridge, const std::string& text) {
    const auto messages = bridge.log().messages();
    return static_cast<std::size_t>(std::count(messages.begin(), messages.end(), text));
}

// Sends a line the bridge logs and waits for it: everything before it is done.
void sync(ostrevane::Bridge& bridge, std::uint32_t marker) {
    const std::string line = "UNLOAD " + std::to_string(marker);
    bridge.send(line);
    ASSERT_TRUE(waitForMessageAfter(bridge, 0, "UNLOAD id=" + std::to_string(marker)));
}

}  // namespace

// A request word of 2 once ended every futex wait at once and was never
// cleared: the audio thread spun at realtime priority until UNLOAD.
TEST(HostileHost, AnyNonZeroRequestWordIsTakenAndCleared) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto instance = bridge.load(config(1, "gain"));
    std::atomic_ref<std::uint32_t> word(*instance->requestWord());
    for (const std::uint32_t odd : {2u, 0x80000000u, 0xFFFFFFFFu}) {
        word.store(odd);  // no wake: the thread's next wait must take it
        EXPECT_TRUE(waitUntil([&] { return word.load() == 0; })) << "request word " << odd;
    }
    const Channels out = run(*instance, Block(8, {constant(8, 0.25f), constant(8, 0.5f)}));
    EXPECT_EQ(out[0][0], 0.25f);
}

// A writeCount far ahead of readCount once made the bridge replay stale ring
// bytes as commands (or drain up to 4 GiB into memory).
TEST(HostileHost, BogusWriteCountIsSkippedAndLoggedOnce) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    bridge.channel().write("UNLOAD 5\nUNLOAD 6\n");
    sync(bridge, 7);
    auto& file = bridge.channel().file();
    for (int round = 0; round < 2; ++round) {
        const std::uint64_t written = std::atomic_ref(file.writeCount).load();
        std::atomic_ref(file.writeCount).store(written + 3 * ostrevane::protocol::kChannelRingBytes);
        ASSERT_TRUE(waitUntil([&] { return std::atomic_ref(file.readCount).load() == std::atomic_ref(file.writeCount).load(); }));
        sync(bridge, 8 + round);
    }
    EXPECT_EQ(countOf(bridge, "UNLOAD id=6"), 1u);  // nothing replayed
    std::size_t faultLines = 0;
    for (const auto& message : bridge.log().messages())
        if (message.rfind("run: command channel writeCount=", 0) == 0) ++faultLines;
    EXPECT_EQ(faultLines, 1u);
}

// "UNLOAD 4294967297" once unloaded instance 4294967295 and "HIDE -4294967295"
// acted on instance 1.
TEST(HostileHost, IdsOutsideThirtyTwoBitsAreMalformedAndTouchNoInstance) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    auto highest = bridge.load(config(4294967295u, "gain"));
    bridge.send("UNLOAD 4294967297");
    bridge.send("UNLOAD -4294967295");
    sync(bridge, 2);
    EXPECT_EQ(countOf(bridge, "UNLOAD malformed: UNLOAD 4294967297"), 1u);
    EXPECT_EQ(countOf(bridge, "UNLOAD malformed: UNLOAD -4294967295"), 1u);
    EXPECT_EQ(countOf(bridge, "UNLOAD id=4294967295"), 0u);
    const Channels out = run(*highest, Block(8, {constant(8, 0.5f), constant(8, 0.5f)}));
    EXPECT_EQ(out[0][0], 0.5f);
}

// A block queued before LOAD that crashes at once: the audio thread's 2 must
// not be overwritten by LOAD's 1, or the host waits on a ready instance that
// will never complete a block.
TEST(HostileHost, CrashInABlockQueuedBeforeLoadStaysFaulted) {
    ostrevane::Bridge bridge(e2e::bridgeOptions());
    for (std::uint32_t id = 1; id <= 3; ++id) {
        ostrevane::InstanceObjects objects(bridge.hostPid(), id);
        auto& shared = *objects.block();
        shared.slots[1].frames = 16;
        std::atomic_ref(shared.slots[1].sequence).store(1);
        std::atomic_ref(*objects.requestWord()).store(1);
        bridge.send("LOAD " + std::to_string(id) + " 44100 2048 " + fixture("crash_process"));
        ASSERT_TRUE(hasMessage(bridge, "process FAULTED id=" + std::to_string(id) + " 0xC0000005"));
        EXPECT_TRUE(waitForMessageAfter(bridge, 0, "LOAD id=" + std::to_string(id) + " Ready"));
        EXPECT_EQ(acquire(shared.header.state), ostrevane::protocol::kStateFailed);
        EXPECT_EQ(acquire(shared.header.faultCode), 0xC0000005u);
        bridge.send("UNLOAD " + std::to_string(id));
        ASSERT_TRUE(waitForMessageAfter(bridge, 0, "UNLOAD id=" + std::to_string(id)));
    }
}
