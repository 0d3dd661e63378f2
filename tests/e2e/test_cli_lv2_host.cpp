// A host written with lilv, the library real LV2 hosts use, running synced
// Windows plug-ins: two in one process, MIDI into an instrument, state saved
// and restored into fresh instances, and a bridge killed while audio runs.
#include "cli_support.hpp"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>

using namespace cli_test;

namespace {

class UridMap {
public:
    LV2_URID id(const char* uri) {
        for (std::size_t i = 0; i < uris_.size(); ++i)
            if (uris_[i] == uri) return static_cast<LV2_URID>(i + 1);
        uris_.emplace_back(uri);
        return static_cast<LV2_URID>(uris_.size());
    }
    const char* uri(LV2_URID id) const { return id >= 1 && id <= uris_.size() ? uris_[id - 1].c_str() : nullptr; }

    LV2_URID_Map map{this, [](LV2_URID_Map_Handle self, const char* uri) { return static_cast<UridMap*>(self)->id(uri); }};
    LV2_URID_Unmap unmap{this, [](LV2_URID_Unmap_Handle self, LV2_URID id) {
                             return static_cast<UridMap*>(self)->uri(id);
                         }};

private:
    std::vector<std::string> uris_;
};

// A lilv world that knows the synced bundles.
class Lv2Host {
public:
    explicit Lv2Host(const fs::path& lv2) : world_(lilv_world_new()) {
        for (const auto& entry : fs::directory_iterator(lv2)) {
            LilvNode* bundle = lilv_new_file_uri(world_, nullptr, (entry.path().string() + "/").c_str());
            lilv_world_load_bundle(world_, bundle);
            lilv_node_free(bundle);
        }
    }
    ~Lv2Host() { lilv_world_free(world_); }

    const LilvPlugin* plugin(const char* uri) {
        LilvNode* node = lilv_new_uri(world_, uri);
        const LilvPlugin* found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), node);
        lilv_node_free(node);
        return found;
    }
    const LV2_Feature* const* features() const { return features_; }
    UridMap urids;

private:
    LilvWorld* world_;
    LV2_Feature mapFeature_{LV2_URID__map, &urids.map};
    LV2_Feature unmapFeature_{LV2_URID__unmap, &urids.unmap};
    const LV2_Feature* features_[3] = {&mapFeature_, &unmapFeature_, nullptr};
};

constexpr std::uint32_t kFrames = 256;

// One instance with its port buffers: stereo audio, an atom sequence for
// MIDI, the latency output and the control inputs.
class Running {
public:
    Running(Lv2Host& host, const char* uri) : host_(host), plugin_(host.plugin(uri)) {
        if (plugin_ == nullptr) return;
        instance_ = lilv_plugin_instantiate(plugin_, 48000, host.features());
        if (instance_ == nullptr) return;
        const std::uint32_t ports = lilv_plugin_get_num_ports(plugin_);
        controls_.assign(ports, 0.0f);
        audio_.assign(ports, std::vector<float>(kFrames, 0.0f));
        std::vector<float> defaults(ports, 0.0f);
        lilv_plugin_get_port_ranges_float(plugin_, nullptr, nullptr, defaults.data());
        for (std::uint32_t p = 0; p < ports; ++p) {
            const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin_, lilv_plugin_get_port_by_index(plugin_, p)));
            if (symbol.starts_with("in_") || symbol.starts_with("out_")) {
                lilv_instance_connect_port(instance_, p, audio_[p].data());
            } else if (symbol == "midi_in") {
                lilv_instance_connect_port(instance_, p, midi_);
            } else {
                controls_[p] = defaults[p];
                lilv_instance_connect_port(instance_, p, &controls_[p]);
            }
            symbols_.push_back(symbol);
        }
        clearMidi();
        lilv_instance_activate(instance_);
    }
    ~Running() {
        if (instance_ == nullptr) return;
        lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }
    bool ok() const { return instance_ != nullptr; }

    std::vector<float>& port(const std::string& symbol) { return audio_[index(symbol)]; }
    float& control(const std::string& symbol) { return controls_[index(symbol)]; }

    void noteOn(std::uint32_t frame, std::uint8_t key, std::uint8_t velocity) {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(midi_);
        struct {
            LV2_Atom_Event event;
            std::uint8_t bytes[3];
        } message{};
        message.event.time.frames = frame;
        message.event.body.type = host_.urids.id(LV2_MIDI__MidiEvent);
        message.event.body.size = 3;
        message.bytes[0] = 0x90;
        message.bytes[1] = key;
        message.bytes[2] = velocity;
        LV2_Atom_Event* end = lv2_atom_sequence_end(&sequence->body, sequence->atom.size);
        std::memcpy(end, &message, sizeof message);
        sequence->atom.size += static_cast<std::uint32_t>(lv2_atom_pad_size(sizeof message));
    }
    void run() {
        lilv_instance_run(instance_, kFrames);
        clearMidi();
    }

    LilvState* save() {
        return lilv_state_new_from_instance(plugin_, instance_, &host_.urids.map, nullptr, nullptr, nullptr, nullptr,
                                            portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    }
    // The plug-in's state only: the control ports keep their own values.
    void restore(const LilvState* state) { lilv_state_restore(state, instance_, nullptr, nullptr, 0, nullptr); }

private:
    std::uint32_t index(const std::string& symbol) const {
        for (std::uint32_t p = 0; p < symbols_.size(); ++p)
            if (symbols_[p] == symbol) return p;
        ADD_FAILURE() << "no port " << symbol;
        return 0;
    }
    void clearMidi() {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(midi_);
        sequence->atom.type = host_.urids.id(LV2_ATOM__Sequence);
        sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
        sequence->body.unit = 0;
        sequence->body.pad = 0;
    }
    static const void* portValue(const char* symbol, void* self, std::uint32_t* size, std::uint32_t* type) {
        auto& running = *static_cast<Running*>(self);
        *size = sizeof(float);
        *type = running.host_.urids.id(LV2_ATOM__Float);
        return &running.controls_[running.index(symbol)];
    }

    Lv2Host& host_;
    const LilvPlugin* plugin_;
    LilvInstance* instance_ = nullptr;
    std::vector<std::string> symbols_;
    std::vector<float> controls_;
    std::vector<std::vector<float>> audio_;
    alignas(8) std::uint8_t midi_[4096] = {};
};

struct SyncedHome {
    fs::path root = scratchDir();
    fs::path lv2 = root / "lv2";
    SyncedHome() {
        const std::map<std::string, std::string> env{{"XDG_CONFIG_HOME", (root / "config").string()}};
        EXPECT_EQ(runTool({"add", plugin("gain").string(), plugin("synth").string()}, env).exitCode, 0);
        const ToolRun sync = runTool({"sync", "--lv2-dir", lv2.string()}, env);
        EXPECT_EQ(sync.exitCode, 0) << sync.out << sync.err;
        ::setenv("WINEPREFIX", e2e::wine().prefix.c_str(), 1);  // as the synced bundles were made
    }
};

constexpr const char* kGain = "urn:ostrevane:vst2:4F734678:gain";
constexpr const char* kSynth = "urn:ostrevane:vst2:4F734678:synth";

void fillRamp(std::vector<float>& buffer) {
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<float>(i) / 512.0f;
}

bool silent(const std::vector<float>& buffer) {
    return std::all_of(buffer.begin(), buffer.end(), [](float v) { return v == 0.0f; });
}

// The bridges this test process started (children running the bridge).
std::vector<pid_t> ownBridges() {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string status = readText(entry.path() / "status");
        const auto ppid = status.find("PPid:\t");
        if (ppid == std::string::npos || std::stoi(status.substr(ppid + 6)) != ::getpid()) continue;
        if (readText(entry.path() / "cmdline").find("OstrevanePluginHost64.exe") != std::string::npos)
            found.push_back(std::stoi(name));
    }
    return found;
}

}  // namespace

TEST(CliLv2Host, TwoSyncedPluginsShareABridgeAndTheirStateMovesToFreshInstances) {
    SyncedHome home;
    Lv2Host host(home.lv2);
    Running gain(host, kGain);
    Running synth(host, kSynth);
    ASSERT_TRUE(gain.ok() && synth.ok());
    EXPECT_EQ(ownBridges().size(), 1u) << "one bridge serves every instance of the process";

    fillRamp(gain.port("in_1"));
    fillRamp(gain.port("in_2"));
    gain.control("p0") = 0.25f;
    gain.run();
    for (std::uint32_t i = 0; i < kFrames; ++i) ASSERT_FLOAT_EQ(gain.port("out_1")[i], i / 1024.0f) << i;

    synth.run();
    EXPECT_TRUE(silent(synth.port("out_1")));
    synth.noteOn(64, 60, 127);
    synth.run();
    // The fixture holds the note's velocity from the note's frame on.
    for (std::uint32_t i = 0; i < kFrames; ++i) ASSERT_EQ(synth.port("out_1")[i], i < 64 ? 0.0f : 1.0f) << i;

    LilvState* saved = gain.save();
    ASSERT_NE(saved, nullptr);
    Running fresh(host, kGain);
    ASSERT_TRUE(fresh.ok());
    fresh.control("p0") = 0.5f;  // the port's default; the restored state says 0.25
    fresh.restore(saved);
    fillRamp(fresh.port("in_1"));
    fresh.run();
    for (std::uint32_t i = 0; i < kFrames; ++i) ASSERT_FLOAT_EQ(fresh.port("out_1")[i], i / 1024.0f) << i;
    // A later move of the port reaches the plug-in.
    fresh.control("p0") = 0.5f + 1e-6f;
    fresh.run();
    EXPECT_NEAR(fresh.port("out_1")[100], 100 / 512.0f, 1e-4f);
    lilv_state_free(saved);
}

TEST(CliLv2Host, ABridgeKilledWhileAudioRunsGivesSilenceWithoutStallingTheHost) {
    SyncedHome home;
    Lv2Host host(home.lv2);
    Running gain(host, kGain);
    ASSERT_TRUE(gain.ok());
    fillRamp(gain.port("in_1"));
    gain.run();
    ASSERT_FALSE(silent(gain.port("out_1")));

    const auto bridges = ownBridges();
    ASSERT_EQ(bridges.size(), 1u);
    ::kill(bridges[0], SIGKILL);
    // Nominally a block waits one period at most (10 ms at the least); far
    // below the library's own timeouts, which a stall would reach.
    std::chrono::steady_clock::duration longest{};
    for (int block = 0; block < 20; ++block) {
        const auto start = std::chrono::steady_clock::now();
        gain.run();
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
    }
    EXPECT_LT(longest, std::chrono::milliseconds(500));
    EXPECT_TRUE(silent(gain.port("out_1")));
}
