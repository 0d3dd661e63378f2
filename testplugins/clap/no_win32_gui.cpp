// A gui that only embeds into X11 windows, never into win32 ones: the bridge
// cannot show it. Passes its input through.
#include "fixture.hpp"

using namespace fixture;

namespace {

class X11Only final : public Base {
public:
    X11Only(const Host* host, const PluginDescriptor* descriptor) : Base(host, descriptor) { guiApi = kWindowApiX11; }
    std::int32_t process(const Process& process) override {
        for (std::uint32_t c = 0; c < 2; ++c) {
            const float* in = process.audioInputs[0].data32[c];
            float* out = process.audioOutputs[0].data32[c];
            for (std::uint32_t i = 0; i < process.framesCount; ++i) out[i] = in[i];
        }
        return kProcessContinue;
    }
};

const PluginDescriptor kDescriptor = descriptor("ostrevane.fixture.no-win32-gui", "No Win32 Gui", kEffectFeatures);

}  // namespace

const PluginDescriptor* const fixture::kDescriptors[] = {&kDescriptor};
const std::uint32_t fixture::kDescriptorCount = 1;
Base* fixture::create(const Host* host, const PluginDescriptor* d) { return new X11Only(host, d); }
