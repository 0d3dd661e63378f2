#include "run_loop_timer.hpp"

#include <cstdio>
#include <exception>

namespace ostrevane::vst3wrap {

class RunLoopTimer::Handler final : public vst3::ITimerHandler {
public:
    explicit Handler(std::function<void()> tick) : tick_(std::move(tick)) {}

    vst3::tresult queryInterface(const char* iid, void** obj) override {
        if (vst3::sameUid(iid, vst3::iidFUnknown) || vst3::sameUid(iid, vst3::iidITimerHandler))
            return handOut(this, obj);
        return noInterface(obj);
    }
    std::uint32_t addRef() override { return refs_.add(); }
    std::uint32_t release() override {
        const std::uint32_t left = refs_.drop();
        if (left == 0) delete this;
        return left;
    }
    // No exception crosses into the host.
    void onTimer() override {
        if (!tick_) return;
        try {
            tick_();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ostrevane: %s\n", e.what());
        }
    }
    void cancel() noexcept { tick_ = nullptr; }

private:
    RefCount refs_;
    std::function<void()> tick_;
};

RunLoopTimer::RunLoopTimer(vst3::IRunLoop& loop, std::uint64_t milliseconds, std::function<void()> tick)
    : loop_(retained(&loop)), handler_(new Handler(std::move(tick))) {
    registered_ = loop_->registerTimer(handler_, milliseconds) == vst3::kResultOk;
}

RunLoopTimer::~RunLoopTimer() {
    if (registered_) loop_->unregisterTimer(handler_);
    handler_->cancel();
    handler_->release();
}

}  // namespace ostrevane::vst3wrap
