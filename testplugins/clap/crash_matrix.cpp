// Crashes where and how crash_spec.hpp says: "load" in init, "process" in
// process, "show" in the gui's create, "setrate" in activate, "savestate" and
// "loadstate" in the state extension, "paraminfo" in the parameter
// information. Otherwise it passes its input through.
#include "fixture.hpp"

#include "../crash_spec.hpp"

using namespace fixture;

namespace {

class CrashMatrix final : public Base {
public:
    CrashMatrix(const Host* host, const PluginDescriptor* descriptor)
        : Base(host, descriptor), spec_(crashspec::read()) {
        declareParams({{1, "Level", 0.0, 1.0, 1.0, kParamIsAutomatable}});
        offerState = true;
        guiApi = kWindowApiWin32;
    }

    bool init() override {
        crashspec::crashAt(spec_, "load");
        return true;
    }
    bool activate(double rate, std::uint32_t, std::uint32_t) override {
        if (rate == crashspec::kTriggerRate) crashspec::crashAt(spec_, "setrate");
        return true;
    }
    std::int32_t process(const Process& process) override {
        crashspec::crashAt(spec_, "process");
        if (spec_.at("thread") && !threadStarted_) {
            threadStarted_ = true;
            crashspec::crashOnOwnThread(spec_);
        }
        scaleMainPair(process, 1.0f);
        return kProcessContinue;
    }
    void onCall(const char* place) override { crashspec::crashAt(spec_, place); }

private:
    crashspec::Spec spec_;
    bool threadStarted_ = false;
};

const PluginDescriptor kDescriptor = descriptor("ostrevane.fixture.crash-matrix", "Crash Matrix", kEffectFeatures);

}  // namespace

const PluginDescriptor* const fixture::kDescriptors[] = {&kDescriptor};
const std::uint32_t fixture::kDescriptorCount = 1;
Base* fixture::create(const Host* host, const PluginDescriptor* d) { return new CrashMatrix(host, d); }
