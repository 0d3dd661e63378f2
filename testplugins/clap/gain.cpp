// Gain: stereo in and out, out = in x Gain (id 7, 0..2, default 1), with a
// hidden read-only Meter (id 9) that the plug-in itself sets to the gain / 2
// whenever the host changes the gain (an edit the host is told about). Saves
// and restores its values (marking its state dirty on load), reports a
// latency of 64 and has an embeddable win32 gui.
#include "fixture.hpp"

using namespace fixture;

namespace {

constexpr Id kGain = 7;
constexpr Id kMeter = 9;

class Gain final : public Base {
public:
    Gain(const Host* host, const PluginDescriptor* descriptor) : Base(host, descriptor) {
        declareParams({{kGain, "Gain", 0.0, 2.0, 1.0, kParamIsAutomatable},
                       {kMeter, "Meter", 0.0, 1.0, 0.25, kParamIsHidden | kParamIsReadonly}});
        offerState = true;
        offerLatency = true;
        latency = 64;
        guiApi = kWindowApiWin32;
    }

    std::int32_t process(const Process& process) override {
        const std::uint32_t count = process.inEvents->size(process.inEvents);
        for (std::uint32_t i = 0; i < count; ++i) {
            const EventHeader* event = process.inEvents->get(process.inEvents, i);
            if (event->type != kEventParamValue) continue;
            const auto& change = *reinterpret_cast<const EventParamValue*>(event);
            setParam(change.paramId, change.value);
            if (change.paramId == kGain) reportMeter(process, change.value / 2.0);
        }
        scaleMainPair(process, static_cast<float>(param(kGain)));
        return kProcessContinue;
    }

private:
    void reportMeter(const Process& process, double value) {
        setParam(kMeter, value);
        EventParamValue edit{};
        edit.header = {sizeof edit, 0, kCoreEventSpaceId, kEventParamValue, 0};
        edit.paramId = kMeter;
        edit.noteId = -1;
        edit.portIndex = edit.channel = edit.key = -1;
        edit.value = value;
        process.outEvents->tryPush(process.outEvents, &edit.header);
    }
};

const PluginDescriptor kGainDescriptor = descriptor("ostrevane.fixture.gain", "Fixture Gain", kEffectFeatures);

}  // namespace

const PluginDescriptor* const fixture::kDescriptors[] = {&kGainDescriptor};
const std::uint32_t fixture::kDescriptorCount = 1;
Base* fixture::create(const Host* host, const PluginDescriptor* d) { return new Gain(host, d); }
