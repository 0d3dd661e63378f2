// Asks for a restart from its audio thread, as plug-ins do when a parameter
// changes their latency: a new value of Latency (id 1) is taken in process,
// request_restart is called there, and the next activate reports the new
// latency through the host's latency extension.
// Outputs (main port of 4 channels): 0 activations so far, 1 the rate of the
// last activate, 2 stop_processing calls on an audio thread, 3 those on
// any other thread.
#include "fixture.hpp"

#include <atomic>

using namespace fixture;

namespace {

constexpr Id kLatency = 1;

class RestartFromAudio final : public Base {
public:
    RestartFromAudio(const Host* host, const PluginDescriptor* descriptor) : Base(host, descriptor) {
        inputs.clear();
        outputs = {PortSpec{4, kAudioPortIsMain, "Main"}};
        declareParams({{kLatency, "Latency", 0.0, 4096.0, 0.0, kParamIsAutomatable}});
        offerLatency = true;
    }

    bool init() override {
        threadCheck_ = hostExtension<HostThreadCheck>(kExtThreadCheck);
        hostLatency_ = hostExtension<HostLatency>(kExtLatency);
        return threadCheck_ && hostLatency_;
    }

    bool activate(double rate, std::uint32_t, std::uint32_t) override {
        ++activations_;
        rate_ = rate;
        latency = wanted_.load();
        hostLatency_->changed(host);
        return true;
    }

    void stopProcessing() override {
        if (threadCheck_->isAudioThread(host)) {
            ++stopsOnAudio_;
        } else {
            ++stopsElsewhere_;
        }
    }

    std::int32_t process(const Process& process) override {
        applyParams(process.inEvents);
        const auto wanted = static_cast<std::uint32_t>(param(kLatency));
        if (wanted != wanted_.load()) {
            wanted_.store(wanted);
            host->requestRestart(host);
        }
        float* const* out = process.audioOutputs[0].data32;
        fill(out[0], process.framesCount, static_cast<float>(activations_.load()));
        fill(out[1], process.framesCount, static_cast<float>(rate_.load()));
        fill(out[2], process.framesCount, static_cast<float>(stopsOnAudio_.load()));
        fill(out[3], process.framesCount, static_cast<float>(stopsElsewhere_.load()));
        return kProcessContinue;
    }

private:
    const HostThreadCheck* threadCheck_ = nullptr;
    const HostLatency* hostLatency_ = nullptr;
    std::atomic<std::uint32_t> wanted_{0};
    std::atomic<int> activations_{0};
    std::atomic<double> rate_{0.0};
    std::atomic<int> stopsOnAudio_{0};
    std::atomic<int> stopsElsewhere_{0};
};

const PluginDescriptor kDescriptor =
    descriptor("ostrevane.fixture.restart-from-audio", "Restart From Audio", kInstrumentFeatures);

}  // namespace

const PluginDescriptor* const fixture::kDescriptors[] = {&kDescriptor};
const std::uint32_t fixture::kDescriptorCount = 1;
Base* fixture::create(const Host* host, const PluginDescriptor* d) { return new RestartFromAudio(host, d); }
