#include "clap/clap_timers.hpp"

#include <algorithm>

namespace ostrevane {
namespace {

constexpr std::uint32_t kShortestPeriodMs = 10;

bool reached(std::uint32_t now, std::uint32_t due) { return static_cast<std::int32_t>(now - due) >= 0; }

}  // namespace

std::uint32_t ClapTimers::add(std::uint32_t periodMs, std::uint32_t now) {
    const std::uint32_t id = ++lastId_;
    timers_.push_back(Timer{id, std::max(periodMs, kShortestPeriodMs), now + periodMs});
    return id;
}

void ClapTimers::remove(std::uint32_t id) {
    std::erase_if(timers_, [id](const Timer& timer) { return timer.id == id; });
}

std::vector<std::uint32_t> ClapTimers::dueIds(std::uint32_t now) const {
    std::vector<std::uint32_t> ids;
    for (const Timer& timer : timers_) {
        if (reached(now, timer.due)) ids.push_back(timer.id);
    }
    return ids;
}

bool ClapTimers::rearm(std::uint32_t id, std::uint32_t now) {
    const auto timer = std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
    if (timer == timers_.end()) return false;
    timer->due = now + timer->periodMs;
    return true;
}

}  // namespace ostrevane
