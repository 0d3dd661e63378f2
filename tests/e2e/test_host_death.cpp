// A host that is killed outright (SIGKILL, nothing of it runs any more) at a
// random point of LOAD, block processing, SAVESTATE or SHOW: its bridge goes
// with it at once, and the next start of the library removes what the dead
// host left in /dev/shm and in the temporary folder.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include <ostrevane/leftovers.hpp>

#include "vst2_support.hpp"
#include "x11_support.hpp"

using namespace vst2e2e;

namespace {

enum class Phase { load, process, saveState, show };
constexpr const char* kPhaseNames[] = {"LOAD", "processing", "SAVESTATE", "SHOW"};

ostrevane::BridgeOptions windowedBridge() {
    ostrevane::BridgeOptions options;
    options.wine = e2e::windowedWine();
    return options;
}

void writeLine(int fd, const std::string& line) {
    const std::string bytes = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, bytes.data(), bytes.size());
}

// The forked host: starts a bridge, says "<bridge pid> <temporary folder>",
// then does the phase's work over and over until it is killed (or after a
// minute, should the test be gone).
[[noreturn]] void runHost(Phase phase, int report) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    try {
        ostrevane::Bridge bridge(windowedBridge());
        std::unique_ptr<ostrevane::Instance> instance;
        if (phase == Phase::process || phase == Phase::saveState) instance = bridge.load(config(1, "gain"));
        if (phase == Phase::show) instance = bridge.load(config(1, "editor_solid_colour"));
        writeLine(report, std::to_string(bridge.pid()) + " " + bridge.tempDir().string());
        for (std::uint32_t round = 2; std::chrono::steady_clock::now() < deadline; ++round) {
            switch (phase) {
            case Phase::load: instance = bridge.load(config(round, "gain")); break;
            case Phase::process: run(*instance, Block(64)); break;
            case Phase::saveState: instance->saveState(); break;
            case Phase::show:
                bridge.send("SHOW 1 0");
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                bridge.send("HIDE 1");
                break;
            }
        }
    } catch (...) {
    }
    ::_exit(1);
}

// Gone, or a zombie that nobody has collected yet: either way it runs no more.
bool processGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return true;
    const char state = text[close + 2];
    return state == 'Z' || state == 'X';
}

std::optional<std::string> readLine(int fd, std::chrono::milliseconds timeout) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char c = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        if (::read(fd, &c, 1) != 1) return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> shmObjectsOf(pid_t host) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm"))
        if (ostrevane::leftoverOwner(entry.path().filename().string()) == host) found.push_back(entry.path());
    return found;
}

}  // namespace

TEST(HostDeath, TheBridgeGoesWithAKilledHostAndTheNextStartSweeps) {
    e2e::Xvfb xvfb;  // first: the hosts and their bridges inherit its DISPLAY
    const char* seedText = std::getenv("OSTREVANE_HOST_DEATH_SEED");
    const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : std::random_device{}();
    std::printf("seed %u (OSTREVANE_HOST_DEATH_SEED=%u repeats this run)\n", seed, seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(0, 250);

    std::vector<std::filesystem::path> leftovers;
    std::chrono::milliseconds slowest{0};
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        const auto phase = static_cast<Phase>(round % 4);
        const int delay = delayMs(random);
        SCOPED_TRACE(std::string(kPhaseNames[round % 4]) + ", killed after " + std::to_string(delay) + " ms");
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        const pid_t host = ::fork();
        ASSERT_GE(host, 0);
        if (host == 0) {
            ::close(fds[0]);
            runHost(phase, fds[1]);
        }
        ::close(fds[1]);
        const auto started = readLine(fds[0], std::chrono::seconds(60));
        ::close(fds[0]);
        if (!started) {
            ::kill(host, SIGKILL);
            ::waitpid(host, nullptr, 0);
            FAIL() << "the host did not start its bridge";
        }
        std::istringstream fields(*started);
        pid_t bridgePid = 0;
        std::string tempDir;
        fields >> bridgePid >> tempDir;

        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ASSERT_EQ(::kill(host, SIGKILL), 0);
        ASSERT_EQ(::waitpid(host, nullptr, 0), host);  // collected, so that nobody takes it as alive
        const auto killed = std::chrono::steady_clock::now();
        while (!processGone(bridgePid) && std::chrono::steady_clock::now() - killed < e2e::kExitWait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
        EXPECT_TRUE(processGone(bridgePid)) << "bridge " << bridgePid << " still runs";
        // One command-loop poll is 48 ms; this bound only rules out a wait for some timeout.
        EXPECT_LT(took, std::chrono::seconds(2));
        slowest = std::max(slowest, took);
        std::printf("round %d: %s, killed after %d ms, bridge gone %lld ms later\n", round + 1,
                    kPhaseNames[round % 4], delay, static_cast<long long>(took.count()));

        // Another process's first Bridge may have swept them already.
        leftovers.push_back(tempDir);
        for (const auto& object : shmObjectsOf(host)) leftovers.push_back(object);
    }
    std::printf("slowest: %lld ms\n", static_cast<long long>(slowest.count()));

    // The hosts forked after a death have swept already; this process starts
    // the library for the first time now.
    ostrevane::Bridge next(e2e::bridgeOptions());
    for (const auto& path : leftovers) EXPECT_FALSE(std::filesystem::exists(path)) << path;
}
