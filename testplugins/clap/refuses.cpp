// Plug-ins that each refuse one step of loading: creation (the factory
// answers null), init and activate; and one whose output port claims 2^30
// channels. Destroying one twice crashes, so a host that cleans up twice is
// caught.
#include "fixture.hpp"

#include <cstring>

using namespace fixture;

namespace {

class Refuses final : public Base {
public:
    Refuses(const Host* host, const PluginDescriptor* descriptor, bool refuseInit)
        : Base(host, descriptor), refuseInit_(refuseInit) {
        if (std::strcmp(descriptor->id, "ostrevane.fixture.refuses.channels") == 0) outputs[0].channels = 1u << 30;
    }
    ~Refuses() override {
        if (destroyed_ != 0) {
            volatile int* nowhere = nullptr;
            *nowhere = 1;
        }
        destroyed_ = 1;
    }
    bool init() override { return !refuseInit_; }
    bool activate(double, std::uint32_t, std::uint32_t) override { return false; }
    std::int32_t process(const Process&) override { return kProcessContinue; }

private:
    bool refuseInit_;
    volatile int destroyed_ = 0;
};

const PluginDescriptor kCreate = descriptor("ostrevane.fixture.refuses.create", "Refuses Create", kEffectFeatures);
const PluginDescriptor kInit = descriptor("ostrevane.fixture.refuses.init", "Refuses Init", kEffectFeatures);
const PluginDescriptor kActivate =
    descriptor("ostrevane.fixture.refuses.activate", "Refuses Activate", kEffectFeatures);
const PluginDescriptor kChannels =
    descriptor("ostrevane.fixture.refuses.channels", "Refuses Channels", kEffectFeatures);

}  // namespace

const PluginDescriptor* const fixture::kDescriptors[] = {&kCreate, &kInit, &kActivate, &kChannels};
const std::uint32_t fixture::kDescriptorCount = 4;
Base* fixture::create(const Host* host, const PluginDescriptor* d) {
    if (d == &kCreate) return nullptr;
    return new Refuses(host, d, d == &kInit);
}
