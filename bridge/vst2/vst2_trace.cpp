#include "vst2/vst2_trace.hpp"

#include <atomic>
#include <cstdlib>

namespace ostrevane {

bool vst2TraceEnabled() {
    // -1 unknown, 0 off, 1 on. Racing first calls compute the same answer.
    static std::atomic<int> cached{-1};
    int state = cached.load(std::memory_order_relaxed);
    if (state < 0) {
        const char* value = std::getenv("OSTREVANE_VST2_TRACE");
        state = (value && value[0] == '1') ? 1 : 0;
        cached.store(state, std::memory_order_relaxed);
    }
    return state == 1;
}

}  // namespace ostrevane
