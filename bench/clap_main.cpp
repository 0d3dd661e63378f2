// ostrevane_clap_bench: what the CLAP wrapper adds to a block. The gain
// fixture is synced by the ostrevane tool as a .clap file, opened and run the
// way a CLAP host runs it, block by block on its audio thread; beside it the
// same gain through Instance::process. Run by `make bench`.
//
//   ostrevane_clap_bench [--blocks N] [--no-realtime]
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

#include "abi/clap_extensions.hpp"
#include "measurements.hpp"
#include "peers.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace clap = ostrevane::clap;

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
                                        "; usage: ostrevane_clap_bench [--blocks N] [--no-realtime]");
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

fs::path onlyClapFile(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".clap") return entry.path();
    throw std::runtime_error("sync wrote no .clap file into " + folder.string());
}

// A host that offers no extensions: the wrapper needs none to process.
const clap::Host kHost{{clap::kVersionMajor, clap::kVersionMinor, clap::kVersionRevision},
                       nullptr,
                       "ostrevane_clap_bench",
                       "",
                       "",
                       "1.0",
                       [](const clap::Host*, const char*) -> const void* { return nullptr; },
                       [](const clap::Host*) {},
                       [](const clap::Host*) {},
                       [](const clap::Host*) {}};

// The synced gain, active and processing, its parameters at their defaults,
// which pass the input through.
class ClapGain {
public:
    explicit ClapGain(const fs::path& file) : library_(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (library_ == nullptr) throw std::runtime_error(dlerror());
        entry_ = static_cast<const clap::PluginEntry*>(dlsym(library_, clap::kEntrySymbol));
        if (entry_ == nullptr || !entry_->init(file.c_str())) throw std::runtime_error("the .clap file does not load");
        const auto* factory = static_cast<const clap::PluginFactory*>(entry_->getFactory(clap::kPluginFactoryId));
        plugin_ = factory->createPlugin(factory, &kHost, factory->getPluginDescriptor(factory, 0)->id);
        if (plugin_ == nullptr || !plugin_->init(plugin_) || !plugin_->activate(plugin_, 48000.0, 1, 2048) ||
            !plugin_->startProcessing(plugin_))
            throw std::runtime_error("the synced gain does not start");
    }
    ~ClapGain() {
        if (plugin_ != nullptr) {
            plugin_->stopProcessing(plugin_);
            plugin_->deactivate(plugin_);
            plugin_->destroy(plugin_);
        }
        entry_->deinit();
        dlclose(library_);
    }

    void run(std::uint32_t frames, const std::array<const float*, 2>& inputs, const std::array<float*, 2>& outputs) {
        in_ = {const_cast<float*>(inputs[0]), const_cast<float*>(inputs[1])};
        out_ = outputs;
        clap::AudioBuffer input{in_.data(), nullptr, 2, 0, 0};
        clap::AudioBuffer output{out_.data(), nullptr, 2, 0, 0};
        clap::Process process{};
        process.steadyTime = -1;
        process.framesCount = frames;
        process.audioInputs = &input;
        process.audioOutputs = &output;
        process.audioInputsCount = 1;
        process.audioOutputsCount = 1;
        process.inEvents = &noEvents_;
        process.outEvents = &dropEvents_;
        plugin_->process(plugin_, &process);
    }

private:
    void* library_;
    const clap::PluginEntry* entry_ = nullptr;
    const clap::Plugin* plugin_ = nullptr;
    std::array<float*, 2> in_{};
    std::array<float*, 2> out_{};
    const clap::InputEvents noEvents_{nullptr, [](const clap::InputEvents*) { return 0u; },
                                      [](const clap::InputEvents*, std::uint32_t) -> const clap::EventHeader* {
                                          return nullptr;
                                      }};
    const clap::OutputEvents dropEvents_{nullptr, [](const clap::OutputEvents*, const clap::EventHeader*) { return true; }};
};

void printRow(std::uint32_t frames, const bench::Summary& wrapper, const bench::Summary& library) {
    std::printf("%6u | %8.1f %8.1f %8.1f %8.0f | %8.1f %8.1f %8.1f %8.0f | %6.2f\n", frames, wrapper.median,
                wrapper.p99, wrapper.p999, wrapper.max, library.median, library.p99, library.p999, library.max,
                wrapper.median / library.median);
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
        runTool({"sync", "--formats", "clap", "--clap-dir", (scratch.path() / "clap").string()});

        ClapGain gain(onlyClapFile(scratch.path() / "clap"));
        ostrevane::Bridge bridge(bench::peerOptions(bench::PeerKind::bridge, paths));
        auto library = bench::loadGain(bridge, paths, 1);
        std::printf("CLAP wrapper: one stereo block through the synced gain's process(), and through "
                    "Instance::process, microseconds\n(%zu blocks per size after %zu warm-up; host thread %s)\n",
                    options.blocks, warmup, realtime ? "SCHED_FIFO" : "SCHED_OTHER");
        std::printf("frames |     clap      p99    p99.9      max |  library      p99    p99.9      max |  ratio\n");
        for (const std::uint32_t frames : kBlockSizes) {
            const auto viaClap = bench::measureRoundTrips(
                [&gain](std::uint32_t n, const auto& in, const auto& out) { gain.run(n, in, out); }, frames, warmup,
                options.blocks, realtime);
            const auto viaLibrary = bench::measureRoundTrips(*library, frames, warmup, options.blocks, realtime);
            printRow(frames, viaClap, viaLibrary);
            std::fflush(stdout);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
}
