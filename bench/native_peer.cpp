// A native Linux stand-in for the bridge, for the benchmark's lower bound.
//
// It speaks the same protocol as the bridge on the same /dev/shm objects: it
// attaches to the command channel, answers LOAD by opening the instance's
// shared block and request word, publishes two inputs, two outputs and state 1,
// and serves blocks on one thread per instance with the bridge's wake-up rule
// (compare-and-swap of the request word from 1 to 0, else a shared futex wait
// of at most 10 ms, watched for up to 50 us first after a short gap). Serving a
// block is the gain fixture's arithmetic on the two input channels into the two
// output channels. What the bridge costs beyond this is Wine, the bridge's own
// work per block and the plug-in call. Like the bridge it gives
// the completion signal of the response region when the host asks for it.
// Like the busy_work fixture, parameter 0 makes it spin 0..2000 us per block
// and stamp the end of that work into the first two frames of output 1.
//
// The benchmark starts it in the bridge's place, so the host side is the same
// library code: the library runs `<wine64> <bridge.exe> --pipe ... --host-pid
// ...`, and the benchmark names this program as wine64. The first argument
// (the bridge executable) is therefore ignored.
//
// With OSTREVANE_BENCH_THREAD_GS_BASE=1 in its environment, every serving
// thread points its GS base at a block of its own, as Wine does for each of its
// threads (the TEB). Without the FSGSBASE instructions the kernel then writes
// that base on every switch to the thread and reloads GS on every switch away:
// the peer shows what waking a Wine thread costs before the bridge does
// anything.
//
// Threads: the main thread reads commands and watches the host; each instance
// has its own serving thread.
#include <asm/prctl.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <ostrevane/protocol/block.hpp>
#include <ostrevane/protocol/channel.hpp>
#include <ostrevane/protocol/names.hpp>
#include <ostrevane/protocol/response.hpp>

namespace {

using namespace ostrevane::protocol;

constexpr int kRealtimePriority = 70;  // as the bridge's audio threads
constexpr long kWaitWindowNs = 10'000'000;
constexpr auto kCommandPoll = std::chrono::milliseconds(2);
constexpr double kMaxWorkMicros = 2000.0;

template <typename T>
std::atomic_ref<T> shared(T& field) {
    return std::atomic_ref<T>(field);
}

// A read-write mapping of an existing /dev/shm file.
class Mapping {
public:
    Mapping(const std::string& name, std::size_t bytes) : bytes_(bytes) {
        const int fd = ::open(("/dev/shm/" + name).c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return;
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        if (p != MAP_FAILED) data_ = p;
    }
    ~Mapping() {
        if (data_) ::munmap(data_, bytes_);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    explicit operator bool() const { return data_ != nullptr; }
    template <typename T>
    T* as() const {
        return static_cast<T*>(data_);
    }

private:
    void* data_ = nullptr;
    std::size_t bytes_;
};

long futexWait(std::uint32_t* word, std::uint32_t value, long timeoutNs) {
    const timespec ts{timeoutNs / 1'000'000'000, timeoutNs % 1'000'000'000};
    return ::syscall(SYS_futex, word, FUTEX_WAIT, value, &ts, nullptr, 0);  // shared, not _PRIVATE
}

void futexWake(std::uint32_t* word, int count = 1) {
    ::syscall(SYS_futex, word, FUTEX_WAKE, count, nullptr, nullptr, 0);
}

// As the bridge: serial after `completed`, a wake only when someone sleeps.
void signalCompletion(ResponseRegion& region) {
    if (shared(region.completionSignal).load() != kCompletionSignalRequested) return;
    shared(region.completionSerial).fetch_add(1);
    if (shared(region.completionWaiters).load() != 0) futexWake(&region.completionSerial, 1 << 30);
}

// Wine's performance counter: CLOCK_MONOTONIC_RAW in 100 ns steps.
std::int64_t performanceCounter() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 10'000'000 + ts.tv_nsec / 100;
}

bool takeRequest(std::uint32_t& word) {
    std::uint32_t one = 1;
    return shared(word).compare_exchange_strong(one, 0);
}

bool sleepForRequest(std::uint32_t& word) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(kWaitWindowNs);
    for (;;) {
        const auto remaining = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   deadline - std::chrono::steady_clock::now()).count();
        if (remaining <= 0) return false;
        futexWait(&word, 0, remaining);
        if (takeRequest(word)) return true;
    }
}

// The bridge's rule: after a gap under 100 us (a host sending back to back),
// watch the word for up to 50 us before sleeping; after a watch that came to
// nothing, sleep at once for the next 64 gaps, twice as many after each
// further one (at most 8192).
class RequestWatch {
public:
    using Clock = std::chrono::steady_clock;

    void burstDone() { burstEnd_ = Clock::now(); }
    void wait(std::uint32_t& word) {
        bool requested = takeRequest(word);
        if (!requested && gapsBeforeWatching_ > 0) {
            --gapsBeforeWatching_;
        } else if (!requested && lastGapShort_) {
            const auto until = burstEnd_ + std::chrono::microseconds(50);
            do {
                for (int i = 0; i < 16 && !requested; ++i) {
                    requested = takeRequest(word);
                    __builtin_ia32_pause();
                }
            } while (!requested && Clock::now() < until);
            if (requested) {
                backOff_ = 64;
            } else {
                gapsBeforeWatching_ = backOff_;
                backOff_ = std::min(2 * backOff_, 8192u);
            }
        }
        if (!requested) requested = sleepForRequest(word);
        lastGapShort_ = requested && Clock::now() - burstEnd_ < std::chrono::microseconds(100);
    }

private:
    Clock::time_point burstEnd_{};
    bool lastGapShort_ = false;
    unsigned gapsBeforeWatching_ = 0;
    unsigned backOff_ = 64;
};

// The gain fixture's loop, on channel pointers as a plug-in gets them, at its
// default gain: the output equals the input.
[[gnu::noinline]] void applyGain(float** inputs, float** outputs, std::int32_t frames, float gain) {
    const float factor = 2.0f * gain;
    for (int c = 0; c < 2; ++c)
        for (std::int32_t i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i] * factor;
}

// A page per thread, as a TEB is; only its address matters.
void pointGsBaseAtThreadBlock() {
    static const bool wanted = [] {
        const char* value = std::getenv("OSTREVANE_BENCH_THREAD_GS_BASE");
        return value && std::strcmp(value, "1") == 0;
    }();
    if (!wanted) return;
    alignas(4096) static thread_local unsigned char threadBlock[4096];
    if (::syscall(SYS_arch_prctl, ARCH_SET_GS, reinterpret_cast<unsigned long>(threadBlock)) != 0)
        std::perror("native peer: arch_prctl(ARCH_SET_GS)");
}

bool runsRealtime() {
    const int policy = ::sched_getscheduler(0);
    return policy == SCHED_FIFO || policy == SCHED_RR;
}

class PeerInstance {
public:
    PeerInstance(std::uint32_t hostPid, std::uint32_t id)
        : id_(id),
          block_(kBlockObjectPrefix + instanceKey(hostPid, id), kBlockBytes),
          request_(kRequestObjectPrefix + instanceKey(hostPid, id), kRegionBytes),
          response_(kResponseObjectPrefix + instanceKey(hostPid, id), kRegionBytes) {}

    ~PeerInstance() {
        if (!thread_.joinable()) return;
        running_ = false;
        shared(*request_.as<std::uint32_t>()).exchange(1);
        futexWake(request_.as<std::uint32_t>());
        thread_.join();
    }

    // Validates the objects as the bridge does and starts serving.
    bool start() {
        if (!block_ || !request_ || !response_) return false;
        auto& h = block_.as<SharedBlock>()->header;
        if (h.magic != kBlockMagic || h.version != kBlockVersion || h.blockBytes != kBlockBytes ||
            h.instanceId != id_)
            return false;
        shared(h.numInputs).store(2);
        shared(h.numOutputs).store(2);
        shared(h.editorAvailability).store(kEditorUnavailable);
        shared(h.latency).store(0);
        shared(h.latencySerial).fetch_add(1);
        running_ = true;
        thread_ = std::thread([this] { serve(); });
        return true;
    }

    void markReady() { shared(block_.as<SharedBlock>()->header.state).store(kStateReady); }

private:
    void serve() {
        SharedBlock& block = *block_.as<SharedBlock>();
        BlockHeader& h = block.header;
        std::uint32_t& word = *request_.as<std::uint32_t>();
        const sched_param param{kRealtimePriority};
        ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param);
        pointGsBaseAtThreadBlock();
        shared(h.bridgePid).store(static_cast<std::int32_t>(::getpid()));
        shared(h.audioTid).store(static_cast<std::int32_t>(::gettid()));
        shared(h.realtimeState).store(runsRealtime() ? kRealtimeOn : kRealtimeOff);

        std::uint64_t expected = 1;
        RequestWatch watch;
        while (running_) {
            watch.wait(word);
            shared(h.progress).fetch_add(1);
            for (;;) {
                BlockSlot& slot = block.slots[expected % kSlotCount];
                if (shared(slot.sequence).load(std::memory_order_acquire) != expected) break;
                const std::uint32_t frames = std::min(slot.frames, kMaxFrames);
                const std::int64_t start = performanceCounter();
                drainParameters(h);
                float* inputs[2] = {slot.inputs[0], slot.inputs[1]};
                float* outputs[2] = {slot.outputs[0], slot.outputs[1]};
                applyGain(inputs, outputs, static_cast<std::int32_t>(frames), gain_);
                if (workTicks_ > 0) {
                    std::int64_t now;
                    do now = performanceCounter();
                    while (now - start < workTicks_);
                    if (frames >= 2) std::memcpy(slot.outputs[1], &now, sizeof now);
                }
                shared(slot.completed).store(expected, std::memory_order_release);
                signalCompletion(*response_.as<ResponseRegion>());
                ++expected;
                shared(h.progress).fetch_add(1);
            }
            watch.burstDone();
        }
    }

    // Parameter 0: the work per block.
    void drainParameters(BlockHeader& h) {
        const std::uint32_t written = shared(h.paramWrite).load(std::memory_order_acquire);
        for (std::uint32_t read = h.paramRead; read != written; ++read) {
            const ParamChange& change = h.paramChanges[read % kParamRingSize];
            if (change.paramId == 0) workTicks_ = static_cast<std::int64_t>(change.value * kMaxWorkMicros * 10);
            shared(h.paramRead).store(read + 1, std::memory_order_release);
        }
    }

    std::uint32_t id_;
    Mapping block_;
    Mapping request_;
    Mapping response_;
    std::int64_t workTicks_ = 0;
    volatile float gain_ = 0.5f;  // read per block, so the loop stays a multiply
    std::atomic<bool> running_{false};
    std::thread thread_;
};

// Takes complete lines out of the channel ring.
class ChannelReader {
public:
    explicit ChannelReader(ChannelFile& file) : file_(file) {}

    bool readLine(std::string& line) {
        for (;;) {
            const auto end = pending_.find('\n');
            if (end != std::string::npos) {
                line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return true;
            }
            const std::uint64_t w = shared(file_.writeCount).load(std::memory_order_acquire);
            const std::uint64_t r = shared(file_.readCount).load(std::memory_order_relaxed);
            if (w == r) return false;
            for (std::uint64_t k = r; k < w; ++k) pending_.push_back(static_cast<char>(file_.ring[k % kChannelRingBytes]));
            shared(file_.readCount).store(w, std::memory_order_release);
        }
    }

private:
    ChannelFile& file_;
    std::string pending_;
};

std::string optionValue(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return {};
}

void execute(const std::string& line, std::uint32_t hostPid,
             std::map<std::uint32_t, std::unique_ptr<PeerInstance>>& instances) {
    unsigned id = 0, rate = 0, block = 0;
    if (std::sscanf(line.c_str(), "LOAD %u %u %u", &id, &rate, &block) == 3) {
        instances.erase(id);
        auto instance = std::make_unique<PeerInstance>(hostPid, id);
        if (!instance->start()) return;  // the host times out, as with an unopenable object
        instance->markReady();
        instances[id] = std::move(instance);
    } else if (std::sscanf(line.c_str(), "UNLOAD %u", &id) == 1) {
        instances.erase(id);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const std::string pipe = optionValue(argc, argv, "--pipe");
    const auto hostPid = static_cast<std::uint32_t>(std::strtoul(optionValue(argc, argv, "--host-pid").c_str(), nullptr, 10));
    Mapping channel(pipe.substr(pipe.find_last_of('\\') + 1), kChannelFileBytes);
    if (!channel || std::memcmp(channel.as<ChannelFile>()->magic, kChannelMagic, 4) != 0) {
        std::fprintf(stderr, "native peer: cannot open the command channel %s\n", pipe.c_str());
        return 10;
    }
    ChannelFile& file = *channel.as<ChannelFile>();
    shared(file.attached).store(1);

    ChannelReader reader(file);
    std::map<std::uint32_t, std::unique_ptr<PeerInstance>> instances;
    std::string line;
    while (shared(file.hostClosed).load() == 0 && (hostPid == 0 || ::kill(static_cast<pid_t>(hostPid), 0) == 0)) {
        while (reader.readLine(line)) execute(line, hostPid, instances);
        std::this_thread::sleep_for(kCommandPoll);
    }
    return 0;
}
