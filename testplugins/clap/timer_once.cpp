// Registers a 1 ms timer in init; its first tick unregisters it and, from
// inside the callback, registers a 20 ms timer that keeps ticking.
// Outputs: 0 ticks of the first timer, 1 ticks of the second, 2 the answer
// to unregistering an id that was never handed out (1 = true).
#include "fixture.hpp"

#include <atomic>

using namespace fixture;

namespace {

class TimerOnce final : public Base {
public:
    TimerOnce(const Host* host, const PluginDescriptor* descriptor) : Base(host, descriptor) {
        inputs.clear();
        outputs = {PortSpec{4, kAudioPortIsMain, "Main"}};
        offerTimerSupport = true;
    }

    bool init() override {
        timers_ = hostExtension<HostTimerSupport>(kExtTimerSupport);
        return timers_ && timers_->registerTimer(host, 1, &first_);
    }

    void onTimer(Id id) override {
        if (id == first_) {
            ++firstTicks_;
            timers_->unregisterTimer(host, first_);
            timers_->registerTimer(host, 20, &second_);
            unknownAnswer_ = timers_->unregisterTimer(host, 999) ? 1 : 0;
        } else if (id == second_) {
            ++secondTicks_;
        }
    }

    std::int32_t process(const Process& process) override {
        float* const* out = process.audioOutputs[0].data32;
        fill(out[0], process.framesCount, static_cast<float>(firstTicks_.load()));
        fill(out[1], process.framesCount, static_cast<float>(secondTicks_.load()));
        fill(out[2], process.framesCount, static_cast<float>(unknownAnswer_.load()));
        return kProcessContinue;
    }

private:
    const HostTimerSupport* timers_ = nullptr;
    Id first_ = kInvalidId;
    Id second_ = kInvalidId;
    std::atomic<int> firstTicks_{0};
    std::atomic<int> secondTicks_{0};
    std::atomic<int> unknownAnswer_{-1};
};

const PluginDescriptor kDescriptor = descriptor("ostrevane.fixture.timer-once", "Timer Once", kInstrumentFeatures);

}  // namespace

const PluginDescriptor* const fixture::kDescriptors[] = {&kDescriptor};
const std::uint32_t fixture::kDescriptorCount = 1;
Base* fixture::create(const Host* host, const PluginDescriptor* d) { return new TimerOnce(host, d); }
