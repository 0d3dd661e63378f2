// Two stereo input ports, neither marked main, and one stereo output:
// out = first port + 2 x second port, channel by channel.
#include "fixture.hpp"

using namespace fixture;

namespace {

class TwoInputs final : public Base {
public:
    TwoInputs(const Host* host, const PluginDescriptor* descriptor) : Base(host, descriptor) {
        inputs = {PortSpec{2, 0, "First"}, PortSpec{2, 0, "Second"}};
    }
    std::int32_t process(const Process& process) override {
        for (std::uint32_t c = 0; c < 2; ++c) {
            const float* first = process.audioInputs[0].data32[c];
            const float* second = process.audioInputs[1].data32[c];
            float* out = process.audioOutputs[0].data32[c];
            for (std::uint32_t i = 0; i < process.framesCount; ++i) out[i] = first[i] + 2.0f * second[i];
        }
        return kProcessContinue;
    }
};

const PluginDescriptor kDescriptor = descriptor("ostrevane.fixture.two-inputs", "Two Inputs", kEffectFeatures);

}  // namespace

const PluginDescriptor* const fixture::kDescriptors[] = {&kDescriptor};
const std::uint32_t fixture::kDescriptorCount = 1;
Base* fixture::create(const Host* host, const PluginDescriptor* d) { return new TwoInputs(host, d); }
