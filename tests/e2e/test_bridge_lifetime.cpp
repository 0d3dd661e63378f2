// How the library lives with the bridge process as a DAW would push it: made
// on a worker thread, with SIGCHLD ignored, killed under a waiting audio
// thread, and with descriptors the DAW forgot to mark close-on-exec.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "support.hpp"

using namespace ostrevane;
using namespace e2e;

namespace {

std::unique_ptr<Instance> loadGain(Bridge& bridge, std::uint32_t id = 1) {
    InstanceConfig config;
    config.id = id;
    config.pluginPath = (pluginDir() / "gain.dll").string();
    config.sampleRate = 48000;
    config.maxBlock = 256;
    return bridge.load(config);
}

void processSilence(Instance& instance, std::chrono::milliseconds timeout = std::chrono::seconds(2)) {
    std::vector<float> left(64), right(64);
    const float* in[] = {left.data(), right.data()};
    float* out[] = {left.data(), right.data()};
    instance.process(BlockInput{.frames = 64, .inputs = in}, out, timeout);
}

}  // namespace

TEST(BridgeLifetime, ABridgeMadeOnAThreadThatEndsKeepsRunning) {
    // Linux sends the bridge's parent-death signal when the thread that
    // started it ends; a DAW's worker thread must not take the bridge along.
    std::unique_ptr<Bridge> bridge;
    std::thread([&] { bridge = std::make_unique<Bridge>(bridgeOptions()); }).join();
    auto gain = loadGain(*bridge);
    processSilence(*gain);
    EXPECT_TRUE(bridge->running());
    EXPECT_FALSE(bridge->exitCode());
}

TEST(BridgeLifetime, TheExitIsSeenWhenSigchldIsIgnored) {
    // The kernel then reaps the bridge itself; waitpid can only say ECHILD.
    struct sigaction ignore {}, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGCHLD, &ignore, &previous);
    {
        Bridge bridge(bridgeOptions());
        const auto code = bridge.shutdown(kExitWait);
        ASSERT_TRUE(code) << "the bridge's exit went unnoticed";
        EXPECT_EQ(*code, BridgeProcess::kExitStatusUnknown);
        EXPECT_FALSE(bridge.running());
    }
    ::sigaction(SIGCHLD, &previous, nullptr);
}

TEST(BridgeLifetime, ADeadBridgeFailsEveryCallAtOnce) {
    Bridge bridge(bridgeOptions());
    auto gain = loadGain(bridge);
    processSilence(*gain);

    // An audio thread waiting for a block that will never come is woken.
    bool waiterGotBridgeExited = false;
    std::thread waiter([&] {
        try {
            gain->wait(1000, std::chrono::seconds(60));
        } catch (const BridgeExited&) {
            waiterGotBridgeExited = true;
        } catch (...) {
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::kill(bridge.pid(), SIGKILL), 0);  // our own child
    waiter.join();
    EXPECT_TRUE(waiterGotBridgeExited);
    EXPECT_FALSE(bridge.running());

    // With long timeouts, anything but BridgeExited would show a wait.
    gain->setCommandTimeout(std::chrono::seconds(60));
    EXPECT_THROW(processSilence(*gain, std::chrono::seconds(60)), BridgeExited);
    EXPECT_THROW(gain->saveState(), BridgeExited);
    EXPECT_THROW(gain->parameters(), BridgeExited);
    EXPECT_THROW(bridge.send("HIDE 1"), BridgeExited);
    try {
        gain->setSampleRate(44100);
        FAIL() << "SETRATE on a dead bridge succeeded";
    } catch (const BridgeExited& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("killed by signal 9"), std::string::npos) << what;
        EXPECT_NE(what.find("create a new Bridge"), std::string::npos) << what;
    }
}

TEST(BridgeLifetime, TheDawsDescriptorsDoNotLeakIntoWine) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);  // deliberately without O_CLOEXEC, as a careless DAW would
    Bridge bridge(bridgeOptions());
    ::close(fds[1]);
    // The read end reports hang-up only if no other process holds the write end.
    pollfd p{fds[0], POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 1);
    EXPECT_TRUE(p.revents & POLLHUP) << "the bridge inherited the DAW's descriptor";
    ::close(fds[0]);
}

TEST(BridgeLifetime, NothingIsLeftInDevShmOnceTheBridgeHasMappedIt) {
    // A host that dies after this point leaves no 4 MB blocks behind.
    Bridge bridge(bridgeOptions());
    EXPECT_FALSE(std::filesystem::exists("/dev/shm/" + bridge.channel().name()));
    auto gain = loadGain(bridge, 12);
    for (const char* prefix : {"OstrevaneVST2Shm_", "OstrevaneVST2Req_", "OstrevaneVST2Resp_"})
        EXPECT_FALSE(std::filesystem::exists(std::string("/dev/shm/") + prefix + gain->key())) << prefix;
    processSilence(*gain);
    EXPECT_NO_THROW(gain->saveState());
}
