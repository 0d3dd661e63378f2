// The command language over the channel: order, the wake, line assembly, line endings,
// command-word matching and malformed lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <ostrevane/instance_objects.hpp>

#include "support.hpp"

using namespace ostrevane;
using namespace e2e;
using Clock = std::chrono::steady_clock;

namespace {

// Index of the first message equal to `text`, or -1.
long indexOf(const std::vector<std::string>& messages, const std::string& text) {
    // Equal messages give the position of the earliest one. The -1 for a missing message lies
    // below every real position, so callers test for presence with >= 0.
    const auto it = std::find(messages.begin(), messages.end(), text);
    return it == messages.end() ? -1 : static_cast<long>(it - messages.begin());
}

// Waits for an exact message, polling every millisecond; returns when it was seen.
std::optional<Clock::time_point> seenAt(const BridgeLog& log, const std::string& text, std::chrono::milliseconds timeout) {
    // The time returned is that of the poll that found the message, so it trails the logging by
    // the sleep between polls. A timeout of zero gives nullopt without looking at the log.
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (indexOf(log.messages(), text) >= 0) return Clock::now();
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

// GoogleTest builds a new fixture object for each test, so each test has its own bridge and can
// reuse ids freely.
class Commands : public ::testing::Test {
protected:
    Bridge bridge{bridgeOptions()};
    // Sends a line the bridge logs, and waits for it: everything written
    // before it has then been dealt with.
    void sync(std::uint32_t id = 999999) {
        // This relies on the bridge handling lines in order and logging an UNLOAD even for an id
        // it doesn't know. The id must not have been unloaded earlier in the same test, or the
        // older log line could end the wait at once. A failed ASSERT here leaves only this helper,
        // not the calling test.
        bridge.send("UNLOAD " + std::to_string(id));
        ASSERT_TRUE(bridge.log().waitFor([&](const std::string& m) { return m == "UNLOAD id=" + std::to_string(id); },
                                         kLogWait));
    }
};

}  // namespace

TEST_F(Commands, BurstIsExecutedInOrder) {
    bridge.channel().write("UNLOAD 5\nUNLOAD 6\n");
    ASSERT_TRUE(seenAt(bridge.log(), "UNLOAD id=5", kLogWait));
    ASSERT_TRUE(seenAt(bridge.log(), "UNLOAD id=6", kLogWait));
    // Both positions come from one copy of the log, so they can be compared.
    const auto messages = bridge.log().messages();
    EXPECT_LT(indexOf(messages, "UNLOAD id=5"), indexOf(messages, "UNLOAD id=6"));
}

// A host that publishes its lines without the futex wake is still served, by
// the bridge's poll.
TEST_F(Commands, LineWrittenWithoutAWakeIsTaken) {
    auto& file = bridge.channel().file();
    const std::string line = "UNLOAD 77\n";
    const std::uint64_t at = std::atomic_ref(file.writeCount).load();
    // The count keeps growing and only the index wraps: from a count of 65530 in a ring of 65536,
    // these 10 bytes land at 65530 to 65535 and then 0 to 3.
    for (std::size_t i = 0; i < line.size(); ++i) file.ring[(at + i) % protocol::kChannelRingBytes] = line[i];
    // The count is published after the bytes, with release order, so a reader that acquires the
    // new count also sees the whole line.
    std::atomic_ref(file.writeCount).store(at + line.size(), std::memory_order_release);
    EXPECT_TRUE(seenAt(bridge.log(), "UNLOAD id=77", kLogWait));
}

// A project's worth of LOADs written at once: every instance comes up, and
// the bridge takes them in the order they were written.
TEST_F(Commands, QueuedLoadsAllBecomeReadyInOrder) {
    constexpr std::uint32_t kCount = 12;
    std::vector<InstanceObjects> objects;
    std::string lines;
    for (std::uint32_t id = 1; id <= kCount; ++id) {
        // The shared objects must exist before the bridge reads the LOAD that names their id;
        // without them a load ends in "ipc.open FAILED".
        objects.emplace_back(bridge.hostPid(), id);
        lines += "LOAD " + std::to_string(id) + " 44100 512 " + (pluginDir() / "gain.dll").string() + "\n";
    }
    bridge.channel().write(lines);
    for (std::uint32_t id = 1; id <= kCount; ++id)
        ASSERT_TRUE(seenAt(bridge.log(), "LOAD id=" + std::to_string(id) + " Ready", kLogWait)) << "instance " << id;
    const auto messages = bridge.log().messages();
    for (std::uint32_t id = 1; id <= kCount; ++id) {
        EXPECT_EQ(std::atomic_ref(objects[id - 1].block()->header.state).load(), protocol::kStateReady);
        if (id > 1)
            EXPECT_LT(indexOf(messages, "LOAD id=" + std::to_string(id - 1) + " Ready"),
                      indexOf(messages, "LOAD id=" + std::to_string(id) + " Ready"));
    }
    for (std::uint32_t id = 1; id <= kCount; ++id) bridge.send("UNLOAD " + std::to_string(id));
    // Waiting for the last id shows that the earlier UNLOADs were handled before the local objects
    // are destroyed.
    sync(kCount);
}

TEST_F(Commands, LineSplitAcrossTwoWritesRunsOnceComplete) {
    bridge.channel().write("UNLOAD 4");
    std::this_thread::sleep_for(200ms);  // several polls see the incomplete line
    EXPECT_FALSE(bridge.log().contains("UNLOAD id=4"));
    bridge.channel().write("2\n");
    EXPECT_TRUE(seenAt(bridge.log(), "UNLOAD id=42", kLogWait));
    // This compares whole messages, so "UNLOAD id=42" doesn't count as a match for id 4.
    EXPECT_EQ(indexOf(bridge.log().messages(), "UNLOAD id=4"), -1);
}

TEST_F(Commands, CarriageReturnBeforeTheLineFeedIsDroppedOnce) {
    // A malformed line is logged as received, which makes the remaining bytes visible: of the two
    // carriage returns after y, one stays.
    bridge.channel().write("HIDE x\r\nHIDE y\r\r\n");
    sync();
    const auto messages = bridge.log().messages();
    EXPECT_GE(indexOf(messages, "HIDE malformed: HIDE x"), 0);
    EXPECT_GE(indexOf(messages, "HIDE malformed: HIDE y\r"), 0);
}

TEST_F(Commands, CommandWordsNeedTheirBlankAndTheirCase) {
    bridge.channel().write("LOADSTATE 3\nLOAD3 1 2 3 x.dll\nload 1 2 3 x.dll\nHIDE\nXYZ 1\n");
    sync();
    const auto messages = bridge.log().messages();
    EXPECT_GE(indexOf(messages, "LOADSTATE id=3 no such instance"), 0);
    // Absence proves something only after sync, once all five lines have been dealt with.
    for (const auto& m : messages) {
        EXPECT_EQ(m.find("LOAD malformed"), std::string::npos) << m;
        EXPECT_EQ(m.find("LOAD3"), std::string::npos) << m;
        EXPECT_EQ(m.find("load 1"), std::string::npos) << m;
        EXPECT_EQ(m.find("HIDE id="), std::string::npos) << m;
    }
}

TEST_F(Commands, MalformedArgumentsAreLoggedWithTheWholeLine) {
    const char* lines[] = {
        "LOAD x 44100 512 a.dll", "LOAD 1 44100", "SHOW 1", "SHOW x 5", "SHOW ", "EMBEDDED x",
        "HIDE -", "UNLOAD x", "SETRATE 1", "SETRATE 1 x", "SAVESTATE x", "LOADSTATE x", "PARAMINFO x",
    };
    std::string burst;
    for (const char* l : lines) burst += std::string(l) + "\n";
    bridge.channel().write(burst);
    sync();
    const auto messages = bridge.log().messages();
    long previous = -1;
    for (const std::string l : lines) {
        // For "SHOW " this gives "SHOW malformed: SHOW " with the trailing blank kept.
        const std::string expected = l.substr(0, l.find(' ')) + " malformed: " + l;
        const long at = indexOf(messages, expected);
        EXPECT_GT(at, previous) << expected;
        // A missing message gives -1; taking the maximum keeps the last good position, so later
        // lines are still checked for order.
        previous = std::max(previous, at);
    }
}

TEST_F(Commands, CommandsForUnknownIdsAnswerInTheLog) {
    bridge.channel().write("UNLOAD 11\nHIDE 11\nEMBEDDED 11\nSHOW 11 5\nSETRATE 11 48000\nSAVESTATE 11\nPARAMINFO 11\n");
    sync();
    const auto messages = bridge.log().messages();
    for (const char* expected : {"UNLOAD id=11", "HIDE id=11", "EMBEDDED id=11", "SHOW id=11 no such instance",
                                 "SETRATE id=11 no such instance", "SAVESTATE id=11 no such instance",
                                 "PARAMINFO id=11 no such instance"})
        EXPECT_GE(indexOf(messages, expected), 0) << expected;
}

TEST_F(Commands, LongLineLargerThanTheRingIsAssembled) {
    // A LOAD line of 100000 bytes passes through the 65536-byte ring in pieces.
    const std::string path(100000, 'p');
    // No objects were made for id 12, so failing at ipc.open is the expected end, and it shows
    // that the line was parsed as a LOAD.
    bridge.send("LOAD 12 44100 512 " + path);
    EXPECT_TRUE(bridge.log().waitForText("LOAD id=12 ipc.open FAILED", kLogWait));
}
