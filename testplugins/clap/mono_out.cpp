// A mono main output (0.5) and a three-channel port "Aux" (0.1, 0.2, 0.3):
// the single channels must reach both sides of their output pairs.
#include "fixture.hpp"

using namespace fixture;

namespace {

class MonoOut final : public Base {
public:
    MonoOut(const Host* host, const PluginDescriptor* descriptor) : Base(host, descriptor) {
        inputs.clear();
        outputs = {PortSpec{1, kAudioPortIsMain, "Main"}, PortSpec{3, 0, "Aux"}};
    }
    std::int32_t process(const Process& process) override {
        fill(process.audioOutputs[0].data32[0], process.framesCount, 0.5f);
        for (std::uint32_t c = 0; c < 3; ++c) fill(process.audioOutputs[1].data32[c], process.framesCount, 0.1f * (c + 1));
        return kProcessContinue;
    }
};

const PluginDescriptor kDescriptor = descriptor("ostrevane.fixture.mono-out", "Mono Out", kInstrumentFeatures);

}  // namespace

const PluginDescriptor* const fixture::kDescriptors[] = {&kDescriptor};
const std::uint32_t fixture::kDescriptorCount = 1;
Base* fixture::create(const Host* host, const PluginDescriptor* d) { return new MonoOut(host, d); }
