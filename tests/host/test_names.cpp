// Names both sides derive from the host pid and an instance id, and the log
// lines the host reads back.
#include <gtest/gtest.h>

#include <ostrevane/bridge_log.hpp>
#include <ostrevane/protocol/names.hpp>

TEST(InstanceKey, IdIsWrittenAsSigned32Bit) {
    EXPECT_EQ(ostrevane::protocol::instanceKey(4242, 7), "4242_7");
    EXPECT_EQ(ostrevane::protocol::instanceKey(4242, 4294967295u), "4242_-1");
    EXPECT_EQ(ostrevane::protocol::instanceKey(4242, 2147483648u), "4242_-2147483648");
    EXPECT_EQ(ostrevane::protocol::instanceKey(0, 2147483647u), "0_2147483647");
}

TEST(BridgeLog, MessagesLoseThePrefixAndAnUnfinishedLineWaits) {
    const auto m = ostrevane::splitLogMessages(
        "OstrevaneVST2Child: main: started\nnot ours\nOstrevaneVST2Child: run: host ready\nOstrevaneVST2Child: LOAD id");
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0], "main: started");
    EXPECT_EQ(m[1], "not ours");
    EXPECT_EQ(m[2], "run: host ready");
}
