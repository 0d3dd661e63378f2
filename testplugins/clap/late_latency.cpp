// A delay that works its latency out late, as real ones do, and asks for a
// restart to report it: one plug-in asks from its first block (which answers
// silence), the other from its first activate. Every activate after that
// reports the latency of 4800 samples through the host's latency extension
// (the one place CLAP allows) and delays the main stereo input by exactly
// that much, from a silent delay line.
#include "fixture.hpp"

#include <atomic>
#include <vector>

using namespace fixture;

namespace {

constexpr std::uint32_t kDelay = 4800;

enum class AskIn { process, activate };

class LateLatency final : public Base {
public:
    LateLatency(const Host* host, const PluginDescriptor* descriptor, AskIn askIn)
        : Base(host, descriptor), askIn_(askIn) {
        offerLatency = true;
    }

    bool init() override {
        hostLatency_ = hostExtension<HostLatency>(kExtLatency);
        return hostLatency_ != nullptr;
    }

    bool activate(double, std::uint32_t, std::uint32_t) override {
        latency = settled_.load() ? kDelay : 0;
        if (askIn_ == AskIn::activate && !settled_.exchange(true)) host->requestRestart(host);
        for (auto& line : lines_) line.assign(kDelay, 0.0f);
        position_ = 0;
        if (latency != 0) hostLatency_->changed(host);
        return true;
    }

    std::int32_t process(const Process& process) override {
        if (latency == 0) {
            if (askIn_ == AskIn::process && !settled_.exchange(true)) host->requestRestart(host);
            return kProcessContinue;
        }
        const std::uint32_t start = position_;
        for (std::uint32_t c = 0; c < 2; ++c) {
            const float* in = process.audioInputs[0].data32[c];
            float* out = process.audioOutputs[0].data32[c];
            std::uint32_t at = start;
            for (std::uint32_t i = 0; i < process.framesCount; ++i) {
                const float sample = in[i];  // read first: the host may process in place
                out[i] = lines_[c][at];
                lines_[c][at] = sample;
                at = at + 1 == kDelay ? 0 : at + 1;
            }
            position_ = at;
        }
        return kProcessContinue;
    }

private:
    const AskIn askIn_;
    const HostLatency* hostLatency_ = nullptr;
    std::atomic<bool> settled_{false};
    std::vector<float> lines_[2];
    std::uint32_t position_ = 0;
};

const PluginDescriptor kAskInProcess =
    descriptor("ostrevane.fixture.late-latency.process", "Late Latency (process)", kEffectFeatures);
const PluginDescriptor kAskInActivate =
    descriptor("ostrevane.fixture.late-latency.activate", "Late Latency (activate)", kEffectFeatures);

}  // namespace

const PluginDescriptor* const fixture::kDescriptors[] = {&kAskInProcess, &kAskInActivate};
const std::uint32_t fixture::kDescriptorCount = 2;
Base* fixture::create(const Host* host, const PluginDescriptor* d) {
    return new LateLatency(host, d, d == &kAskInProcess ? AskIn::process : AskIn::activate);
}
