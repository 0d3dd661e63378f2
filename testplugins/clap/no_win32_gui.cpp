// A gui that only embeds into X11 windows, never into win32 ones: the bridge
// cannot show it. Passes its input through.
#include "fixture.hpp"

using namespace fixture;

namespace {

class X11Only final : public Base {
public:
    X11Only(const Host* host, const PluginDescriptor* descriptor) : Base(host, descriptor) { guiApi = kWindowApiX11; }
    std::int32_t process(const Process& process) override {
        scaleMainPair(process, 1.0f);
        return kProcessContinue;
    }
};

const PluginDescriptor kDescriptor = descriptor("ostrevane.fixture.no-win32-gui", "No Win32 Gui", kEffectFeatures);

}  // namespace

const PluginDescriptor* const fixture::kDescriptors[] = {&kDescriptor};
const std::uint32_t fixture::kDescriptorCount = 1;
Base* fixture::create(const Host* host, const PluginDescriptor* d) { return new X11Only(host, d); }
