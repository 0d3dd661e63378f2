// No audio-ports extension at all: the plug-in has no ports and must be
// handed none.
#include "fixture.hpp"

using namespace fixture;

namespace {

class NoPorts final : public Base {
public:
    NoPorts(const Host* host, const PluginDescriptor* descriptor) : Base(host, descriptor) { offerAudioPorts = false; }
    std::int32_t process(const Process& process) override {
        return process.audioInputsCount == 0 && process.audioOutputsCount == 0 && !process.audioInputs &&
                       !process.audioOutputs
                   ? kProcessContinue
                   : kProcessError;
    }
};

const PluginDescriptor kDescriptor = descriptor("ostrevane.fixture.no-audio-ports", "No Audio Ports", kEffectFeatures);

}  // namespace

const PluginDescriptor* const fixture::kDescriptors[] = {&kDescriptor};
const std::uint32_t fixture::kDescriptorCount = 1;
Base* fixture::create(const Host* host, const PluginDescriptor* d) { return new NoPorts(host, d); }
