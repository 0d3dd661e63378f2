// ostrevane_lv2_bench: what the LV2 wrapper adds to a block. The gain
// fixture is synced by the ostrevane tool and run by lilv, the library LV2
// hosts use, block by block as a host's audio thread runs it; beside it the
// same gain through Instance::process. Run by `make bench`.
//
//   ostrevane_lv2_bench [--blocks N] [--no-realtime]
#include <array>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include "wrapper_bench.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kGainUri = "urn:ostrevane:vst2:4F734678:gain";

// Gives each distinct URI a number by its place in the list, so asking twice for one URI yields
// the same number. The map holds this object's address as its handle, so the object must stay
// where it was built.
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
            // The trailing slash marks the URI as a directory; lilv resolves the bundle's files
            // against it.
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
        // Sized once, before any port is connected: the plug-in keeps pointers into this vector,
        // so it must not grow afterwards.
        controls_.assign(ports, 0.0f);
        lilv_plugin_get_port_ranges_float(plugin_, nullptr, nullptr, controls_.data());
        for (std::uint32_t p = 0; p < ports; ++p) {
            const std::string symbol =
                lilv_node_as_string(lilv_port_get_symbol(plugin_, lilv_plugin_get_port_by_index(plugin_, p)));
            if (symbol == "in_1" || symbol == "in_2" || symbol == "out_1" || symbol == "out_2") {
                // Maps the symbol to its slot: "in_2" gives 1 + 0 = 1, "out_2" gives 1 + 2 = 3.
                audioPorts_[static_cast<std::size_t>(symbol[symbol.size() - 1] - '1') + (symbol[0] == 'o' ? 2 : 0)] = p;
            } else if (symbol != "events_in" && symbol != "transport") {
                lilv_instance_connect_port(instance_, p, &controls_[p]);
            }
        }
        lilv_instance_activate(instance_);
    }
    ~Lv2Gain() {
        // The instance goes before the world, which owns the plug-in data it was made from.
        lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
        lilv_world_free(world_);
    }

    void run(std::uint32_t frames, const std::array<const float*, 2>& inputs, const std::array<float*, 2>& outputs) {
        for (std::size_t c = 0; c < 2; ++c) {
            // The buffers may change from call to call, so the audio ports are connected anew
            // before each run. The cast is needed because lilv takes one pointer type for inputs
            // and outputs alike.
            lilv_instance_connect_port(instance_, audioPorts_[c], const_cast<float*>(inputs[c]));
            lilv_instance_connect_port(instance_, audioPorts_[2 + c], outputs[c]);
        }
        lilv_instance_run(instance_, frames);
    }

private:
    // The order of these three members matters: each takes the address of the one before, and all
    // must be ready when the constructor passes the features to lilv. The null entry ends the
    // feature list.
    UridMap urids_;
    LV2_Feature mapFeature_{LV2_URID__map, &urids_.map};
    const LV2_Feature* features_[2] = {&mapFeature_, nullptr};
    LilvWorld* world_;
    const LilvPlugin* plugin_ = nullptr;
    LilvInstance* instance_ = nullptr;
    std::vector<float> controls_;
    std::array<std::uint32_t, 4> audioPorts_{};  // in 1, in 2, out 1, out 2
};

}  // namespace

int main(int argc, char** argv) {
    bench::WrapperBench lv2;
    lv2.program = "ostrevane_lv2_bench";
    lv2.column = "lv2";
    lv2.title = "LV2 wrapper: one stereo block through lilv's run() of the synced gain, and through Instance::process";
    lv2.sync = {"--formats", "lv2", "--lv2-dir"};
    lv2.open = [](const fs::path& folder) -> bench::StereoProcess {
        auto gain = std::make_shared<Lv2Gain>(folder);
        // The callable shares ownership of the gain, so the instance lives as long as a copy of
        // the callable does.
        return [gain](std::uint32_t frames, const auto& in, const auto& out) { gain->run(frames, in, out); };
    };
    return bench::runWrapperBench(argc, argv, lv2);
}
