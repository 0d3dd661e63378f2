// The benchmark's measurements. Each takes peers that are already running
// (see peers.hpp) and returns plain figures.
//
// Thread: the caller's; round trips and scaling raise the calling thread to
// SCHED_FIFO for their duration when `realtime` is set, as a DAW's audio
// thread would be.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <ostrevane/bridge.hpp>
#include <ostrevane/instance.hpp>

#include "latency_stats.hpp"
#include "peers.hpp"

namespace bench {

// Whether the calling thread may switch to SCHED_FIFO (tried and undone).
bool hostRealtimeAvailable();

// Processes one stereo block of `frames` frames from `inputs` into `outputs`.
using StereoProcess = std::function<void(std::uint32_t frames, const std::array<const float*, 2>& inputs,
                                         const std::array<float*, 2>& outputs)>;

// Round trips of one stereo block through each of `processes`, in
// microseconds, one summary per process. The blocks are measured in turns,
// a share of them through each process in order, so that a slow stretch of
// this shared machine weighs on all alike; each turn starts with a share of
// the warm-up. Throws when an output is not what the gain at its default
// gives back.
std::vector<Summary> measureRoundTrips(const std::vector<StereoProcess>& processes, std::uint32_t frames,
                                       std::size_t warmup, std::size_t blocks, bool realtime);
// Instance::process as a StereoProcess.
StereoProcess processOf(ostrevane::Instance& instance);

struct OvershootFigures {
    Summary micros;             // from the end of the plug-in's work to the return of process
    double hostCpuPercent = 0;  // the calling thread's CPU time, as a share of the time in process
};

// 64-frame stereo blocks through a plug-in that works `workMicros` per block
// (the busy_work fixture, or the native peer's own spin): how long after the
// work has ended Instance::process returns, and what the wait costs the host.
OvershootFigures measureOvershoot(ostrevane::Instance& instance, double workMicros, std::size_t blocks,
                                  bool realtime);

struct ScalingFigures {
    std::size_t instances = 0;
    double blocksPerSecond = 0;
    double peerCpuMicrosPerBlock = 0;  // the peer process (bridge or native stand-in)
    double hostCpuMicrosPerBlock = 0;  // this process, which drives the blocks
};

// Rounds of one 128-frame block to each instance, submitted together and then
// awaited, for `duration` after a short warm-up.
ScalingFigures measureScaling(std::vector<std::unique_ptr<ostrevane::Instance>>& instances, pid_t peerPid,
                              std::chrono::milliseconds duration, bool realtime);

struct IdleFigures {
    double peerPercent = 0;                   // of one core
    std::optional<double> wineServerPercent;  // when the server is ours
};

IdleFigures measureIdle(pid_t peerPid, std::optional<pid_t> wineServerPid, std::chrono::milliseconds duration);

struct StartFigures {
    std::vector<double> attachMs;  // start of the peer to `attached`
    std::vector<double> loadMs;    // LOAD to `state` 1
};

// Starts a peer once and loads the gain into it; adds the run to `figures`.
void measureStartAndLoad(PeerKind kind, const BenchPaths& paths, StartFigures& figures);

// The Linux pid of the process that serves `instance`'s blocks: the one the
// bridge publishes, else the child the library started.
pid_t servingPid(const ostrevane::Bridge& bridge, const ostrevane::Instance& instance);

std::unique_ptr<ostrevane::Instance> loadBusyWork(ostrevane::Bridge& bridge, const BenchPaths& paths,
                                                  std::uint32_t id);
std::unique_ptr<ostrevane::Instance> loadGain(ostrevane::Bridge& bridge, const BenchPaths& paths, std::uint32_t id,
                                              std::uint32_t maxBlock = 2048);
// The VST3 gain bundle (the same arithmetic behind the VST3 interfaces).
std::unique_ptr<ostrevane::Instance> loadVst3Gain(ostrevane::Bridge& bridge, const BenchPaths& paths,
                                                  std::uint32_t id);

// The CLAP gain fixture, which at its default passes its input through like
// the VST2 gain.
std::unique_ptr<ostrevane::Instance> loadClapGain(ostrevane::Bridge& bridge, const BenchPaths& paths, std::uint32_t id);

}  // namespace bench
