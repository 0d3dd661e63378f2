// 32-bit Windows keeps a thread's structured-exception handlers in a chain
// whose head is fs:[0]. While the filter runs, the chain holds the records of
// the plug-in's frames and of the exception dispatcher, all below the guard on
// the stack; after the jump back they point into abandoned stack, so the head
// is put back to what it was when the guard was installed.
#include "crashguard/crash_guard.hpp"

namespace ostrevane::crashguard {

void* handlerChainHead() noexcept {
    void* head;
    asm volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

void restoreHandlerChain(void* head) noexcept {
    asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

}  // namespace ostrevane::crashguard
