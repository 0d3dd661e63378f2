// The timers a CLAP plug-in registers with its host. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace ostrevane {

class ClapTimers {
public:
    // The first id is 1. The period is raised to 10 ms; the first tick is due
    // after the period asked for.
    std::uint32_t add(std::uint32_t periodMs, std::uint32_t now);
    // Removes every timer with that id, keeping the others in order.
    void remove(std::uint32_t id);
    bool empty() const { return timers_.empty(); }

    // The ids due at `now` (tick counts compared by their signed difference),
    // in list order. Taken before any callback runs, so that callbacks may
    // add and remove timers.
    std::vector<std::uint32_t> dueIds(std::uint32_t now) const;
    // Sets the next due time of a timer that is still registered; false when
    // it has gone meanwhile.
    bool rearm(std::uint32_t id, std::uint32_t now);

private:
    struct Timer {
        std::uint32_t id;
        std::uint32_t periodMs;
        std::uint32_t due;
    };
    std::vector<Timer> timers_;
    std::uint32_t lastId_ = 0;
};

}  // namespace ostrevane
