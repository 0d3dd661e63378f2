// Periodic work on a Linux host's GUI thread, through its IRunLoop: a timer
// registered while the RunLoopTimer lives. The host may keep its reference
// to the handler past that; the handler then does nothing.
#pragma once

#include <cstdint>
#include <functional>

#include "com.hpp"

namespace ostrevane::vst3wrap {

class RunLoopTimer {
public:
    // Nothing is registered when the run loop refuses the timer (active()).
    RunLoopTimer(vst3::IRunLoop& loop, std::uint64_t milliseconds, std::function<void()> tick);
    ~RunLoopTimer();
    RunLoopTimer(const RunLoopTimer&) = delete;
    RunLoopTimer& operator=(const RunLoopTimer&) = delete;

    bool active() const noexcept { return registered_; }

private:
    class Handler;
    HostRef<vst3::IRunLoop> loop_;
    Handler* handler_;
    bool registered_;
};

}  // namespace ostrevane::vst3wrap
