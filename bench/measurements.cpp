/*
 * Takes the timings and CPU figures of the benchmark, with bridge and native peers driven through
 * the same calls. Each measurement builds its buffers first, then may raise the calling thread to
 * real-time priority, warms up or settles the plug-in, and only then reads the clocks; starting,
 * loading and idling are timed without that priority. Latencies are gathered as samples and
 * summarized, while CPU costs are differences between two readings. The loaders at the end differ
 * only in plug-in path and block limit.
 */
#include "measurements.hpp"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>

#include <ostrevane/blocks.hpp>

#include "process_cpu.hpp"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::duration<double, std::micro>;
using Millis = std::chrono::duration<double, std::milli>;

constexpr int kHostPriority = 60;  // below the bridge's audio threads (70)
constexpr std::uint32_t kScalingFrames = 128;
constexpr std::size_t kRoundTripTurns = 5;
constexpr std::uint32_t kOvershootFrames = 64;
constexpr double kBusyWorkMaxMicros = 2000.0;  // parameter 0 at 1.0, fixture and native peer alike

// The clock the busy plug-ins stamp the end of their work with: Wine's
// NtQueryPerformanceCounter, CLOCK_MONOTONIC_RAW in 100 ns steps.
std::int64_t monotonicTicks() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    // Ten million ticks make a second: 2 s and 350 ns become 20,000,003, the rest below 100 ns
    // being cut off.
    return static_cast<std::int64_t>(ts.tv_sec) * 10'000'000 + ts.tv_nsec / 100;
}

// Counts the calling thread alone, so the cost of waiting for a block can be told apart from other
// threads' work.
double threadCpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// SCHED_FIFO for the calling thread while it lives; the reset-on-fork flag
// keeps children (a bridge started meanwhile) out of it.
class RealtimeScope {
public:
    explicit RealtimeScope(bool enable) {
        if (!enable) return;
        const sched_param param{kHostPriority};
        // A refusal, for lack of privilege for instance, is no error: the scope stays inactive and
        // the measurement runs at the thread's ordinary priority.
        active_ = ::syscall(SYS_sched_setscheduler, 0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
    }
    ~RealtimeScope() {
        if (!active_) return;
        // SCHED_OTHER accepts no priority but 0. The thread ends up there whatever policy it had
        // before the scope.
        const sched_param param{0};
        ::syscall(SYS_sched_setscheduler, 0, SCHED_OTHER, &param);
    }
    // A copy would end real-time scheduling when it died, while the first scope was still in use.
    RealtimeScope(const RealtimeScope&) = delete;
    RealtimeScope& operator=(const RealtimeScope&) = delete;

private:
    bool active_ = false;
};

// Stereo input of a recognisable ramp, and room for the stereo output.
struct StereoBuffers {
    explicit StereoBuffers(std::uint32_t frames) : in(2 * frames), out(2 * frames) {
        // Runs from -0.5 in steps of 0.001 and starts again every 1000 samples. The second channel
        // continues the count of the first, so with most block sizes swapped channels show up as a
        // difference.
        for (std::uint32_t i = 0; i < 2 * frames; ++i) in[i] = static_cast<float>(i % 1000) / 1000.0f - 0.5f;
        // The second channel starts `frames` samples into the same vector. These pointers refer to
        // this object's own storage, so a copy would still point into the original.
        inputs = {in.data(), in.data() + frames};
        outputs = {out.data(), out.data() + frames};
    }
    ostrevane::BlockInput block(std::uint32_t frames) const {
        ostrevane::BlockInput input;
        input.frames = frames;
        input.inputs = inputs;
        return input;
    }

    std::vector<float> in, out;
    std::array<const float*, 2> inputs{};
    std::array<float*, 2> outputs{};
};

// The gain at its default passes the input through exactly, and so does the
// native peer: anything else means the block was not really processed.
void checkPassThrough(const StereoBuffers& buffers, std::uint32_t frames) {
    // Compares both channels bit for value without tolerance, which works because a pass-through
    // gain rounds nothing.
    if (buffers.out != buffers.in)
        throw std::runtime_error("the output of a " + std::to_string(frames) + "-frame block differs from its input");
}

}  // namespace

bool hostRealtimeAvailable() {
    const sched_param param{kHostPriority};
    // Tries the real switch and undoes it at once, so the caller's thread is left at SCHED_OTHER
    // after a success.
    if (::syscall(SYS_sched_setscheduler, 0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) != 0) return false;
    const sched_param normal{0};
    ::syscall(SYS_sched_setscheduler, 0, SCHED_OTHER, &normal);
    return true;
}

std::vector<Summary> measureRoundTrips(const std::vector<StereoProcess>& processes, std::uint32_t frames,
                                       std::size_t warmup, std::size_t blocks, bool realtime) {
    StereoBuffers buffers(frames);
    std::vector<std::vector<double>> samples(processes.size());
    // Room for all samples up front keeps reallocation out of the real-time loop.
    for (auto& s : samples) s.reserve(blocks);
    // A warmup of 2000 gives 400 blocks per turn; small values are raised to 100.
    const std::size_t turnWarmup = std::max<std::size_t>(warmup / kRoundTripTurns, 100);
    {
        // Ends before the summaries, so that sorting does not run at real-time priority.
        RealtimeScope scope(realtime);
        for (std::size_t turn = 0; turn < kRoundTripTurns; ++turn) {
            // Spreads the remainder over the first turns: 20003 blocks make three turns of 4001
            // and two of 4000.
            const std::size_t turnBlocks = blocks / kRoundTripTurns + (turn < blocks % kRoundTripTurns ? 1 : 0);
            for (std::size_t p = 0; p < processes.size(); ++p) {
                for (std::size_t i = 0; i < turnWarmup; ++i) processes[p](frames, buffers.inputs, buffers.outputs);
                for (std::size_t i = 0; i < turnBlocks; ++i) {
                    const auto start = Clock::now();
                    processes[p](frames, buffers.inputs, buffers.outputs);
                    samples[p].push_back(Micros(Clock::now() - start).count());
                }
                checkPassThrough(buffers, frames);
                // Without this, a process that wrote nothing could pass the next check on its
                // predecessor's output.
                std::fill(buffers.out.begin(), buffers.out.end(), 0.0f);
            }
        }
    }
    std::vector<Summary> summaries;
    for (auto& s : samples) summaries.push_back(summarize(s));
    return summaries;
}

StereoProcess processOf(ostrevane::Instance& instance) {
    // Holds only a reference: the instance must outlive the returned callable.
    return [&instance](std::uint32_t n, const std::array<const float*, 2>& inputs,
                       const std::array<float*, 2>& outputs) {
        ostrevane::BlockInput input;
        input.frames = n;
        input.inputs = inputs;
        instance.process(input, outputs);
    };
}

OvershootFigures measureOvershoot(ostrevane::Instance& instance, double workMicros, std::size_t blocks,
                                  bool realtime) {
    StereoBuffers buffers(kOvershootFrames);
    const auto input = buffers.block(kOvershootFrames);
    // The parameter is a fraction of the longest work: 300 microseconds is sent as 0.15.
    if (!instance.queueParameter(0, workMicros / kBusyWorkMaxMicros))
        throw std::runtime_error("the parameter ring of the busy plug-in is full");
    std::vector<double> samples;
    samples.reserve(blocks);
    RealtimeScope scope(realtime);
    for (int i = 0; i < 20; ++i) instance.process(input, buffers.outputs);  // applies the work
    const double cpuBefore = threadCpuSeconds();
    const auto start = Clock::now();
    for (std::size_t i = 0; i < blocks; ++i) {
        instance.process(input, buffers.outputs);
        const std::int64_t returned = monotonicTicks();
        std::int64_t workEnded = 0;
        // The plug-in's stamp fills the first eight bytes of the second output channel, two
        // floats' worth; copying the bytes avoids reading floats through an integer pointer.
        std::memcpy(&workEnded, buffers.outputs[1], sizeof workEnded);
        // Ten ticks make a microsecond, so a return 135 ticks after the work ended counts as 13.5.
        samples.push_back(static_cast<double>(returned - workEnded) / 10.0);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = threadCpuSeconds() - cpuBefore;
    // The share of elapsed time this thread spent on the CPU, the plug-in's work time included:
    // near 100 means it spun while waiting, a low figure that it slept.
    return {summarize(samples), 100.0 * cpu / seconds};
}

ScalingFigures measureScaling(std::vector<std::unique_ptr<ostrevane::Instance>>& instances, pid_t peerPid,
                              std::chrono::milliseconds duration, bool realtime) {
    StereoBuffers buffers(kScalingFrames);
    const auto input = buffers.block(kScalingFrames);
    std::vector<std::uint64_t> sequences(instances.size());
    auto round = [&] {
        // All blocks are submitted before the first wait, so the instances can work at the same
        // time; waiting inside this loop would measure them one by one.
        for (std::size_t i = 0; i < instances.size(); ++i) sequences[i] = instances[i]->submit(input);
        for (std::size_t i = 0; i < instances.size(); ++i) instances[i]->wait(sequences[i]);
    };

    RealtimeScope scope(realtime);
    const auto warmupEnd = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < warmupEnd) round();

    // Read after the warm-up, so that its CPU time stays out of the figures.
    const auto peerBefore = processCpuSeconds(peerPid).value_or(0);
    const auto hostBefore = processCpuSeconds(::getpid()).value_or(0);
    const auto start = Clock::now();
    std::size_t rounds = 0;
    while (Clock::now() - start < duration) {
        round();
        ++rounds;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double peerCpu = processCpuSeconds(peerPid).value_or(0) - peerBefore;
    const double hostCpu = processCpuSeconds(::getpid()).value_or(0) - hostBefore;
    const double blocks = static_cast<double>(rounds * instances.size());
    // A block here is one instance's block: 1000 rounds of 64 instances are 64000 blocks, and 0.32
    // s of peer CPU over them is 5 microseconds each. The list must not be empty, as the block
    // count is a divisor.
    return {instances.size(), blocks / seconds, peerCpu * 1e6 / blocks, hostCpu * 1e6 / blocks};
}

IdleFigures measureIdle(pid_t peerPid, std::optional<pid_t> wineServerPid, std::chrono::milliseconds duration) {
    const auto peerBefore = processCpuSeconds(peerPid);
    const auto serverBefore = wineServerPid ? processCpuSeconds(*wineServerPid) : std::nullopt;
    const auto start = Clock::now();
    std::this_thread::sleep_for(duration);
    // Divides by the time that really passed, since a sleep may last longer than asked.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto peerAfter = processCpuSeconds(peerPid);
    const auto serverAfter = wineServerPid ? processCpuSeconds(*wineServerPid) : std::nullopt;
    // The peer's figure is required, but the Wine server's is left empty when there is no pid or a
    // reading fails.
    if (!peerBefore || !peerAfter) throw std::runtime_error("cannot read /proc/" + std::to_string(peerPid) + "/stat");
    IdleFigures figures{100.0 * (*peerAfter - *peerBefore) / seconds, std::nullopt};
    if (serverBefore && serverAfter) figures.wineServerPercent = 100.0 * (*serverAfter - *serverBefore) / seconds;
    return figures;
}

// Each call adds one sample to both lists. The instance is declared after the bridge and so is
// destroyed before it, outside the timed stretch.
void measureStartAndLoad(PeerKind kind, const BenchPaths& paths, StartFigures& figures) {
    const auto start = Clock::now();
    ostrevane::Bridge bridge(peerOptions(kind, paths));
    const auto attached = Clock::now();
    auto instance = loadGain(bridge, paths, 1);
    const auto loaded = Clock::now();
    figures.attachMs.push_back(Millis(attached - start).count());
    figures.loadMs.push_back(Millis(loaded - attached).count());
}

pid_t servingPid(const ostrevane::Bridge& bridge, const ostrevane::Instance& instance) {
    const std::int32_t published = instance.bridgePid();
    // The pid published by the instance wins when positive; otherwise the bridge's own is used.
    return published > 0 ? published : bridge.pid();
}

namespace {

std::unique_ptr<ostrevane::Instance> loadPlugin(ostrevane::Bridge& bridge, const std::filesystem::path& plugin,
                                                std::uint32_t id, std::uint32_t maxBlock) {
    ostrevane::InstanceConfig config;
    config.id = id;
    config.pluginPath = plugin.string();
    config.maxBlock = maxBlock;
    return bridge.load(config);
}

}  // namespace

std::unique_ptr<ostrevane::Instance> loadGain(ostrevane::Bridge& bridge, const BenchPaths& paths, std::uint32_t id,
                                              std::uint32_t maxBlock) {
    return loadPlugin(bridge, paths.gainPlugin(), id, maxBlock);
}

std::unique_ptr<ostrevane::Instance> loadVst3Gain(ostrevane::Bridge& bridge, const BenchPaths& paths,
                                                  std::uint32_t id) {
    // 2048 frames is also the largest block the round trips send.
    return loadPlugin(bridge, paths.vst3GainPlugin(), id, 2048);
}

std::unique_ptr<ostrevane::Instance> loadBusyWork(ostrevane::Bridge& bridge, const BenchPaths& paths,
                                                  std::uint32_t id) {
    // The limit is exactly the block size measureOvershoot sends.
    return loadPlugin(bridge, paths.busyWorkPlugin(), id, kOvershootFrames);
}

std::unique_ptr<ostrevane::Instance> loadClapGain(ostrevane::Bridge& bridge, const BenchPaths& paths, std::uint32_t id) {
    return loadPlugin(bridge, paths.clapGainPlugin(), id, 2048);
}

}  // namespace bench
