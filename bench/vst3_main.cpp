// ostrevane_vst3_bench: what the VST3 wrapper adds to a block. The gain
// fixture is synced by the ostrevane tool as a VST3 bundle and run as a Linux
// VST3 host runs it (the bundle's binary, its factory, the component's
// process() block by block on the audio thread); beside it the same gain
// through Instance::process. Run by `make bench`.
//
//   ostrevane_vst3_bench [--blocks N] [--no-realtime]
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <ostrevane/ostrevane.hpp>
#include <ostrevane/temp_directory.hpp>

#include "abi/vst3.hpp"
#include "measurements.hpp"
#include "peers.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace v = ostrevane::vst3;

constexpr std::uint32_t kBlockSizes[] = {32, 64, 128, 256, 512, 1024, 2048};

struct Options {
    std::size_t blocks = 5000;
    bool realtime = true;
};

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--blocks") == 0 && i + 1 < argc) {
            o.blocks = std::stoul(argv[++i]);
        } else if (std::strcmp(argv[i], "--no-realtime") == 0) {
            o.realtime = false;
        } else {
            throw std::invalid_argument(std::string("unknown option ") + argv[i] +
                                        "; usage: ostrevane_vst3_bench [--blocks N] [--no-realtime]");
        }
    }
    return o;
}

void runTool(std::vector<std::string> args) {
    args.insert(args.begin(), OSTREVANE_BENCH_CLI);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int status = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 || ::waitpid(pid, &status, 0) != pid ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("ostrevane " + args[1] + " failed");
}

// The one bundle in `folder`.
fs::path onlyBundle(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".vst3") return entry.path();
    throw std::runtime_error("no VST3 bundle in " + folder.string());
}

// The synced gain, loaded from its bundle, set up for blocks of up to 2048
// frames at 48 kHz, active and processing. Its parameter stays at its
// default, which passes the input through.
class Vst3Gain {
public:
    explicit Vst3Gain(const fs::path& bundle) {
        const fs::path binary = bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so");
        library_ = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) throw std::runtime_error(dlerror());
        auto entry = reinterpret_cast<v::ModuleEntryProc>(dlsym(library_, "ModuleEntry"));
        auto factoryOf = reinterpret_cast<v::GetFactoryProc>(dlsym(library_, "GetPluginFactory"));
        if (entry == nullptr || factoryOf == nullptr || !entry(library_) || (factory_ = factoryOf()) == nullptr)
            throw std::runtime_error("no factory in " + binary.string());
        v::PClassInfo info{};
        void* made = nullptr;
        if (factory_->getClassInfo(0, &info) != v::kResultOk ||
            factory_->createInstance(info.cid, v::iidIComponent.data(), &made) != v::kResultOk || made == nullptr)
            throw std::runtime_error("the synced gain's component cannot be made");
        component_ = static_cast<v::IComponent*>(made);
        component_->initialize(nullptr);
        if (component_->queryInterface(v::iidIAudioProcessor.data(), &made) != v::kResultOk)
            throw std::runtime_error("the synced gain has no audio processor");
        processor_ = static_cast<v::IAudioProcessor*>(made);
        v::ProcessSetup setup{v::kRealtime, v::kSample32, 2048, 48000.0};
        if (processor_->setupProcessing(&setup) != v::kResultOk || component_->setActive(1) != v::kResultOk)
            throw std::runtime_error("the synced gain cannot be activated");
        processor_->setProcessing(1);
    }
    ~Vst3Gain() {
        processor_->setProcessing(0);
        component_->setActive(0);
        processor_->release();
        component_->terminate();
        component_->release();
        factory_->release();
        if (auto exit = reinterpret_cast<v::ModuleExitProc>(dlsym(library_, "ModuleExit"))) exit();
        dlclose(library_);
    }

    void run(std::uint32_t frames, const std::array<const float*, 2>& inputs, const std::array<float*, 2>& outputs) {
        std::array<float*, 2> in{const_cast<float*>(inputs[0]), const_cast<float*>(inputs[1])};
        std::array<float*, 2> out = outputs;
        v::AudioBusBuffers inBus{};
        inBus.numChannels = 2;
        inBus.channelBuffers32 = in.data();
        v::AudioBusBuffers outBus{};
        outBus.numChannels = 2;
        outBus.channelBuffers32 = out.data();
        v::ProcessData data{};
        data.processMode = v::kRealtime;
        data.symbolicSampleSize = v::kSample32;
        data.numSamples = static_cast<std::int32_t>(frames);
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        processor_->process(&data);
    }

private:
    void* library_ = nullptr;
    v::IPluginFactory* factory_ = nullptr;
    v::IComponent* component_ = nullptr;
    v::IAudioProcessor* processor_ = nullptr;
};

void printRow(std::uint32_t frames, const bench::Summary& vst3, const bench::Summary& library) {
    std::printf("%6u | %8.1f %8.1f %8.1f %8.0f | %8.1f %8.1f %8.1f %8.0f | %6.2f\n", frames, vst3.median, vst3.p99,
                vst3.p999, vst3.max, library.median, library.p99, library.p999, library.max,
                vst3.median / library.median);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parseOptions(argc, argv);
        const bench::BenchPaths paths{OSTREVANE_BENCH_WIN64_BIN, OSTREVANE_BENCH_WINEPREFIX, OSTREVANE_BENCH_PEER};
        bench::WineEnvironment wine(paths.wine());
        const bool realtime = options.realtime && bench::hostRealtimeAvailable();
        const std::size_t warmup = std::max<std::size_t>(options.blocks / 10, 200);

        const ostrevane::TempDirectory scratch;
        ::setenv("XDG_CONFIG_HOME", (scratch.path() / "config").c_str(), 1);
        ::setenv("WINEPREFIX", paths.winePrefix.c_str(), 1);
        ::setenv("OSTREVANE_BRIDGE_DIR", paths.windowsBin.c_str(), 1);
        std::fprintf(stderr, "bench: syncing %s\n", paths.gainPlugin().c_str());
        runTool({"add", paths.gainPlugin().string()});
        runTool({"sync", "--formats", "vst3", "--vst3-dir", (scratch.path() / "vst3").string()});

        Vst3Gain vst3(onlyBundle(scratch.path() / "vst3"));
        ostrevane::Bridge bridge(bench::peerOptions(bench::PeerKind::bridge, paths));
        auto library = bench::loadGain(bridge, paths, 1);
        std::printf("VST3 wrapper: one stereo block through the synced gain's process(), and through "
                    "Instance::process, microseconds\n(%zu blocks per size after %zu warm-up; host thread %s)\n",
                    options.blocks, warmup, realtime ? "SCHED_FIFO" : "SCHED_OTHER");
        std::printf("frames |     vst3      p99    p99.9      max |  library      p99    p99.9      max |  ratio\n");
        for (const std::uint32_t frames : kBlockSizes) {
            const auto viaVst3 = bench::measureRoundTrips(
                [&vst3](std::uint32_t n, const auto& in, const auto& out) { vst3.run(n, in, out); }, frames, warmup,
                options.blocks, realtime);
            const auto viaLibrary = bench::measureRoundTrips(*library, frames, warmup, options.blocks, realtime);
            printRow(frames, viaVst3, viaLibrary);
            std::fflush(stdout);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
}
