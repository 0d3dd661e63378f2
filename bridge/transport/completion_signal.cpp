#include "transport/completion_signal.hpp"

#include <climits>

#include "core/linux_syscalls.hpp"
#include "core/shared_fields.hpp"
#include "ostrevane/protocol/response.hpp"

namespace ostrevane {

void signalCompletion(void* responseRegion) noexcept {
    if (!responseRegion) return;
    auto& region = *static_cast<protocol::ResponseRegion*>(responseRegion);
    if (loadShared(region.completionSignal) != protocol::kCompletionSignalRequested) return;
    // The locked increment orders the waiter count's load after it: a host
    // that registered before our store is woken, one that registers after it
    // sees the new serial and does not sleep.
    incrementShared(region.completionSerial);
    if (loadShared(region.completionWaiters) != 0 && linuxSyscallsAvailable())
        sysFutexWake(&region.completionSerial, INT_MAX);
}

}  // namespace ostrevane
