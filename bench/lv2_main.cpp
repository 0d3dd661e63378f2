// ostrevane_lv2_bench: what the LV2 wrapper adds to a block. The gain
// fixture is synced by the ostrevane tool and run by lilv, the library LV2
// hosts use, block by block as a host's audio thread runs it; beside it the
// same gain through Instance::process. Run by `make bench`.
//
//   ostrevane_lv2_bench [--blocks N] [--no-realtime]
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

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <ostrevane/ostrevane.hpp>
#include <ostrevane/temp_directory.hpp>

#include "measurements.hpp"
#include "peers.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kBlockSizes[] = {32, 64, 128, 256, 512, 1024, 2048};
constexpr const char* kGainUri = "urn:ostrevane:vst2:4F734678:gain";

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
                                        "; usage: ostrevane_lv2_bench [--blocks N] [--no-realtime]");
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

class UridMap {
public:
    LV2_URID_Map map{this, [](LV2_URID_Map_Handle self, const char* uri) {
                         auto& uris = static_cast<UridMap*>(self)->uris_;
                         for (std::size_t i = 0; i < uris.size(); ++i)
                             if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
                         uris.emplace_back(uri);
                         return static_cast<LV2_URID>(uris.size());
                     }};

private:
    std::vector<std::string> uris_;
};

// The synced gain, instantiated by lilv with its control ports at their
// defaults, which pass the input through.
class Lv2Gain {
public:
    explicit Lv2Gain(const fs::path& lv2) : world_(lilv_world_new()) {
        for (const auto& entry : fs::directory_iterator(lv2)) {
            LilvNode* bundle = lilv_new_file_uri(world_, nullptr, (entry.path().string() + "/").c_str());
            lilv_world_load_bundle(world_, bundle);
            lilv_node_free(bundle);
        }
        LilvNode* uri = lilv_new_uri(world_, kGainUri);
        plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
        lilv_node_free(uri);
        if (plugin_ == nullptr) throw std::runtime_error(std::string("lilv does not find ") + kGainUri);
        instance_ = lilv_plugin_instantiate(plugin_, 48000, features_);
        if (instance_ == nullptr) throw std::runtime_error("lilv cannot instantiate the synced gain");
        const std::uint32_t ports = lilv_plugin_get_num_ports(plugin_);
        controls_.assign(ports, 0.0f);
        lilv_plugin_get_port_ranges_float(plugin_, nullptr, nullptr, controls_.data());
        for (std::uint32_t p = 0; p < ports; ++p) {
            const std::string symbol =
                lilv_node_as_string(lilv_port_get_symbol(plugin_, lilv_plugin_get_port_by_index(plugin_, p)));
            if (symbol == "in_1" || symbol == "in_2" || symbol == "out_1" || symbol == "out_2") {
                audioPorts_[static_cast<std::size_t>(symbol[symbol.size() - 1] - '1') + (symbol[0] == 'o' ? 2 : 0)] = p;
            } else if (symbol != "events_in" && symbol != "transport") {
                lilv_instance_connect_port(instance_, p, &controls_[p]);
            }
        }
        lilv_instance_activate(instance_);
    }
    ~Lv2Gain() {
        lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
        lilv_world_free(world_);
    }

    void run(std::uint32_t frames, const std::array<const float*, 2>& inputs, const std::array<float*, 2>& outputs) {
        for (std::size_t c = 0; c < 2; ++c) {
            lilv_instance_connect_port(instance_, audioPorts_[c], const_cast<float*>(inputs[c]));
            lilv_instance_connect_port(instance_, audioPorts_[2 + c], outputs[c]);
        }
        lilv_instance_run(instance_, frames);
    }

private:
    UridMap urids_;
    LV2_Feature mapFeature_{LV2_URID__map, &urids_.map};
    const LV2_Feature* features_[2] = {&mapFeature_, nullptr};
    LilvWorld* world_;
    const LilvPlugin* plugin_ = nullptr;
    LilvInstance* instance_ = nullptr;
    std::vector<float> controls_;
    std::array<std::uint32_t, 4> audioPorts_{};  // in 1, in 2, out 1, out 2
};

void printRow(std::uint32_t frames, const bench::Summary& lv2, const bench::Summary& library) {
    std::printf("%6u | %8.1f %8.1f %8.1f %8.0f | %8.1f %8.1f %8.1f %8.0f | %6.2f\n", frames, lv2.median, lv2.p99, lv2.p999,
                lv2.max, library.median, library.p99, library.p999, library.max, lv2.median / library.median);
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
        runTool({"sync", "--formats", "lv2", "--lv2-dir", (scratch.path() / "lv2").string()});

        Lv2Gain lv2(scratch.path() / "lv2");
        ostrevane::Bridge bridge(bench::peerOptions(bench::PeerKind::bridge, paths));
        auto library = bench::loadGain(bridge, paths, 1);
        std::printf("LV2 wrapper: one stereo block through lilv's run() of the synced gain, and through "
                    "Instance::process, microseconds\n(%zu blocks per size after %zu warm-up; host thread %s)\n",
                    options.blocks, warmup, realtime ? "SCHED_FIFO" : "SCHED_OTHER");
        std::printf("frames |      lv2      p99    p99.9      max |  library      p99    p99.9      max |  ratio\n");
        for (const std::uint32_t frames : kBlockSizes) {
            const auto viaLv2 = bench::measureRoundTrips(
                [&lv2](std::uint32_t n, const auto& in, const auto& out) { lv2.run(n, in, out); }, frames, warmup,
                options.blocks, realtime);
            const auto viaLibrary = bench::measureRoundTrips(*library, frames, warmup, options.blocks, realtime);
            printRow(frames, viaLv2, viaLibrary);
            std::fflush(stdout);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
}
