// The inside of guardedCall; include crashguard/crash_guard.hpp instead.
#pragma once

#include <windows.h>

namespace ostrevane {
struct LoadFault;
}

namespace ostrevane::crashguard {

// One per guarded call, in guardedCall's frame, so that it lives exactly as
// long as the body runs.
struct CrashGuard {
    void* resumePoint[5];  // __builtin_setjmp buffer: frame, resume address, stack
    EXCEPTION_RECORD record;
    EXCEPTION_POINTERS pointers;  // record -> the copy above, no context
    CrashGuard* previous;
    void* savedHandlerChain;
    bool active;
};

// The calling thread's guards. installGuard makes `guard` current (and puts
// the filter back in place); leaveGuard restores the previous one after a
// normal return; recoverGuard does so after a fault, when the thread has
// arrived at the resume point from the filter.
void installGuard(CrashGuard& guard) noexcept;
void leaveGuard(CrashGuard& guard) noexcept;
void recoverGuard(CrashGuard& guard) noexcept;
// After a C++ exception that the plug-in did not catch: leaves the guard and
// fills the fault from the exception's record.
void cppExceptionFault(CrashGuard& guard, LoadFault& fault) noexcept;

// The code of the structured exception that carries a mingw C++ exception.
inline constexpr DWORD kGccCppException = 0x20474343;  // "GCC" in ASCII

// Architecture-specific: the head of the thread's exception-handler
// registration, and its restoration after the frames above were abandoned.
void* handlerChainHead() noexcept;
void restoreHandlerChain(void* head) noexcept;

}  // namespace ostrevane::crashguard

namespace ostrevane {

// __builtin_setjmp/__builtin_longjmp jump without unwinding: the frames of
// the plug-in are simply abandoned, no handler or destructor of theirs runs.
// A function that receives such a jump saves every callee-saved register in
// its prologue, so the caller finds its registers intact after a fault.
template <class Body>
bool guardedCall(LoadFault& fault, Body&& body) noexcept {
    crashguard::CrashGuard guard;
    if (__builtin_setjmp(guard.resumePoint) == 0) {
        crashguard::installGuard(guard);
        try {
            body();
        } catch (...) {
            crashguard::cppExceptionFault(guard, fault);
            return false;
        }
        crashguard::leaveGuard(guard);
        return true;
    }
    crashguard::recoverGuard(guard);
    summariseFault(&guard.pointers, fault);
    return false;
}

}  // namespace ostrevane
