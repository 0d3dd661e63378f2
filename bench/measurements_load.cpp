/*
 * Times two costs of opening a project: a burst of LOADs to one fresh peer, and the command-line
 * tool's scan of a folder of plug-in copies. For the burst the shared objects are made first, the
 * LOADs go out without waiting for answers, and progress is then read from the block headers. Both
 * clocks start after the preparation.
 */
#include "measurements_load.hpp"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <ostrevane/instance_objects.hpp>
#include <ostrevane/temp_directory.hpp>

#include "run_tool.hpp"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

constexpr auto kLoadTimeout = std::chrono::seconds(60);
constexpr std::uint32_t kQueuedLoadFrames = 128;

std::uint32_t acquire(std::uint32_t& word) {
    return std::atomic_ref(word).load(std::memory_order_acquire);
}

// The native peer's serving thread writes realtimeState itself, so state alone can say ready
// before that thread runs. A failed LOAD throws at once instead of using up the timeout.
bool ready(const ostrevane::InstanceObjects& objects, std::uint32_t id) {
    auto& header = objects.block()->header;
    const std::uint32_t state = acquire(header.state);
    if (state == ostrevane::protocol::kStateFailed)
        throw std::runtime_error("queued LOAD of instance " + std::to_string(id) + " failed");
    return state == ostrevane::protocol::kStateReady && acquire(header.realtimeState) != 0;
}

void waitUntilReady(const std::vector<ostrevane::InstanceObjects>& objects) {
    const auto deadline = Clock::now() + kLoadTimeout;
    // Waiting in id order still yields the time of the slowest: if instance 3 is ready before 1,
    // its first check passes without a sleep. One deadline covers them all.
    for (std::uint32_t i = 0; i < objects.size(); ++i) {
        while (!ready(objects[i], i + 1)) {
            if (Clock::now() > deadline) throw std::runtime_error("queued LOADs not ready within 60 s");
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
}

}  // namespace

double measureQueuedLoads(PeerKind kind, const BenchPaths& paths, std::uint32_t count) {
    ostrevane::Bridge peer(peerOptions(kind, paths));
    std::vector<ostrevane::InstanceObjects> objects;
    // Made before the first LOAD, because the native peer opens existing objects by host pid and
    // id and drops the LOAD when one is absent.
    for (std::uint32_t id = 1; id <= count; ++id) objects.emplace_back(peer.hostPid(), id);
    const std::string tail = " 44100 " + std::to_string(kQueuedLoadFrames) + " " + paths.gainPlugin().string();
    const auto start = Clock::now();
    for (std::uint32_t id = 1; id <= count; ++id) peer.send("LOAD " + std::to_string(id) + tail);
    waitUntilReady(objects);
    const double elapsed = Millis(Clock::now() - start).count();
    // The time is already taken, so unloading is not counted.
    for (std::uint32_t id = 1; id <= count; ++id) peer.send("UNLOAD " + std::to_string(id));
    return elapsed;
}

double measureScan(const std::filesystem::path& tool, const BenchPaths& paths, int count) {
    const ostrevane::TempDirectory scratch;
    const auto folder = scratch.path() / "plugins";
    std::filesystem::create_directories(folder);
    for (int i = 1; i <= count; ++i)
        std::filesystem::copy_file(paths.gainPlugin(), folder / ("gain_" + std::to_string(i) + ".dll"));
    const std::vector<std::string> environment{"XDG_CACHE_HOME=" + (scratch.path() / "cache").string(),
                                               "WINEPREFIX=" + paths.winePrefix.string(),
                                               "OSTREVANE_BRIDGE_DIR=" + paths.windowsBin.string()};
    const auto start = Clock::now();
    // Its table would break into ours.
    runTool(tool, {"scan", "--rescan", folder.string()}, environment, ToolOutput::hidden);
    return Millis(Clock::now() - start).count();
}

}  // namespace bench
