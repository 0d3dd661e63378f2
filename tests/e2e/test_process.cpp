// The bridge process as the host sees it: exit codes of odd command lines,
// attaching to the command channel, and the ways the host ends it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <thread>
#include <vector>

#include "support.hpp"

using namespace ostrevane;
using namespace e2e;
using Clock = std::chrono::steady_clock;

namespace {

struct BridgeRun {
    TempDirectory dir;
    BridgeLog log{dir.path()};
    std::unique_ptr<BridgeProcess> process;

    explicit BridgeRun(std::vector<std::string> args) {
        process = std::make_unique<BridgeProcess>(BridgeLaunch{wine(), std::move(args), {}, dir.path()});
    }
};

}  // namespace

TEST(BridgeExit, CommandLinesWithoutARunModeEndWithTheirCodes) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string logLine;
    };
    const Case cases[] = {
        {{}, 1, "main: parseArgs FAILED, exit 1"},
        {{"--pipe"}, 1, "main: parseArgs FAILED, exit 1"},  // value missing: empty pipe
        {{"--shot", "a", "b", "5"}, 2, "shot: a -> 2"},
        {{"--shot", "a"}, 1, "main: parseArgs FAILED, exit 1"},  // falls through to run mode
    };
    for (const auto& c : cases) {
        BridgeRun run(c.args);
        EXPECT_EQ(run.process->waitExit(kExitWait), c.exitCode) << c.logLine;
        EXPECT_TRUE(run.log.contains(c.logLine)) << c.logLine;
    }
}

TEST(BridgeExit, MissingChannelEndsWithCode10AfterItsRetries) {
    BridgeRun run({"--pipe", "\\\\.\\pipe\\" + CommandChannel::uniqueName(), "--host-pid", std::to_string(::getpid())});
    EXPECT_EQ(run.process->waitExit(kExitWait + 5s), 10);
    const auto line = run.log.waitForText("run: pipe create FAILED", 1s);
    ASSERT_TRUE(line);
    EXPECT_TRUE(std::regex_match(*line, std::regex(R"(run: pipe create FAILED gle=\d+ -> exit 10)"))) << *line;
}

TEST(BridgeExit, WrongMagicEndsWithCode10AtOnce) {
    CommandChannel channel;
    std::memcpy(channel.file().magic, "OBRX", 4);
    BridgeRun run(runModeArguments(channel, ::getpid(), 1));
    // From the moment the bridge is about to open the channel, the 100 retries
    // would take two seconds; a wrong magic must not be retried.
    ASSERT_TRUE(run.log.waitForText("run: hostId=", kLogWait));
    const auto seen = Clock::now();
    EXPECT_EQ(run.process->waitExit(kExitWait), 10);
    EXPECT_LT(Clock::now() - seen, 1000ms);
    EXPECT_TRUE(run.log.contains(" -> exit 10"));
    EXPECT_FALSE(channel.attached());
}

TEST(BridgeAttach, ChannelCreatedLateIsFoundByALaterTry) {
    const std::string name = CommandChannel::uniqueName();
    TempDirectory dir;
    BridgeLog log(dir.path());
    BridgeProcess process({wine(), {"--pipe", "\\\\.\\pipe\\" + name, "--host-pid", std::to_string(::getpid())}, {}, dir.path()});
    // The bridge logs its run line just before its first try.
    ASSERT_TRUE(log.waitForText("run: hostId=", kLogWait));
    std::this_thread::sleep_for(1000ms);
    CommandChannel channel(name);
    const auto deadline = Clock::now() + 5s;
    while (!channel.attached() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(channel.attached());
    EXPECT_TRUE(log.waitForText("run: host ready; waiting for LOAD commands", kLogWait));
    channel.setHostClosed();
    EXPECT_EQ(process.waitExit(kExitWait), 0);
}

TEST(BridgeShutdown, HostClosedEndsTheBridgeWithCode0Promptly) {
    Bridge bridge(bridgeOptions());
    ASSERT_TRUE(bridge.log().waitForText("run: host ready", kLogWait));
    const auto start = Clock::now();
    bridge.channel().setHostClosed();
    const auto line = bridge.log().waitForText("run: host pipe broken (DAW gone), exiting", 2s);
    const auto logged = Clock::now() - start;
    ASSERT_TRUE(line);
    // One 48 ms poll, with room for a busy machine.
    EXPECT_LT(logged, 300ms);
    EXPECT_EQ(bridge.waitExit(kExitWait), 0);
}

TEST(BridgeShutdown, HostThatDiesWithoutClosingIsNoticed) {
    // The bridge's Linux parent is this test; its host is a process that has
    // already gone (and been reaped), so only the liveness test can notice.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    auto options = bridgeOptions();
    options.hostPid = child;
    Bridge bridge(std::move(options));
    EXPECT_TRUE(bridge.log().waitForText("run: host pipe broken (DAW gone), exiting", kLogWait));
    EXPECT_EQ(bridge.waitExit(kExitWait), 0);
}

TEST(BridgeShutdown, HostPidZeroNamesObjectsWithZeroAndEndsOnHostClosed) {
    // Without a host pid there is no kill test: the closed flag alone ends the
    // bridge, and the instance objects carry 0 in their names.
    auto options = bridgeOptions();
    options.hostPid = 0;
    Bridge bridge(std::move(options));
    InstanceConfig config;
    config.id = static_cast<std::uint32_t>(::getpid());  // other test runs may use host pid 0 too
    config.pluginPath = (pluginDir() / "gain.dll").string();
    {
        auto gain = bridge.load(config);
        std::vector<float> ones(64, 1.0f), left(64), right(64);
        const float* in[] = {ones.data(), ones.data()};
        float* out[] = {left.data(), right.data()};
        gain->process(BlockInput{.frames = 64, .inputs = in}, out);
        EXPECT_EQ(left, ones);
    }
    EXPECT_FALSE(bridge.exitCode());
    bridge.channel().setHostClosed();
    EXPECT_TRUE(bridge.log().waitForText("run: host pipe broken (DAW gone), exiting", kLogWait));
    EXPECT_EQ(bridge.waitExit(kExitWait), 0);
}
