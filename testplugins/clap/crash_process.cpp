// Crashes with an access violation in its first process call.
#include "fixture.hpp"

using namespace fixture;

namespace {

// Takes all its other behaviour from Base, so the plug-in is listed, created and activated through
// the ordinary paths before process runs.
class CrashProcess final : public Base {
public:
    using Base::Base;
    std::int32_t process(const Process&) override {
        // Keeps the compiler from dropping the null write as undefined behaviour.
        volatile int* nowhere = nullptr;
        *nowhere = 1;
        return kProcessContinue;
    }
};

const PluginDescriptor kDescriptor = descriptor("ostrevane.fixture.crash-process", "Crash Process", kEffectFeatures);

}  // namespace

const PluginDescriptor* const fixture::kDescriptors[] = {&kDescriptor};
const std::uint32_t fixture::kDescriptorCount = 1;
Base* fixture::create(const Host* host, const PluginDescriptor* d) { return new CrashProcess(host, d); }
