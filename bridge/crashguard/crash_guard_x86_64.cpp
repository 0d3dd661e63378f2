// 64-bit Windows has no handler chain to repair. The dispatcher finds the
// handlers from the unwind tables of the return addresses on the stack, starting
// at the current stack pointer; once the jump has put the stack pointer back into
// the guarded function's frame, the handlers in force are exactly those that were
// in force when the guard was installed. The abandoned frames below are never
// visited again, and no unwinding ran through them (which could have called
// handlers or cleanups of foreign frames).
#include "crashguard/crash_guard.hpp"

namespace ostrevane::crashguard {

void* handlerChainHead() noexcept {
    return nullptr;
}

void restoreHandlerChain(void*) noexcept {}

}  // namespace ostrevane::crashguard
