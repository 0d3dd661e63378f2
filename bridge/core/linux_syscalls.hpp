// Raw Linux system calls made from inside Wine. The instruction and the call
// numbers differ per architecture (linux_syscalls_i386.cpp / _x86_64.cpp); the
// typed wrappers here are the same on both. Every wrapper except the probe may
// only be called when linuxSyscallsAvailable() is true.
#pragma once

#include <cstdint>

namespace ostrevane {

// Computed once per process; safe against concurrent first calls.
bool linuxSyscallsAvailable();

// Results are the kernel's: a value from -4095 to -1 is a negated errno.
long sysGetpid();
long sysGettid();
long sysKill(std::int32_t pid, int signal);
long sysSetParentDeathSignal(int signal);               // prctl(PR_SET_PDEATHSIG)
long sysSetFifoScheduler(int priority);                 // sched_setscheduler(0, SCHED_FIFO)
long sysGetScheduler();                                 // sched_getscheduler(0)
long sysNanosleep(long nanoseconds);
// Shared (not process-private) futex operations: the word lives in memory
// shared with the host process.
long sysFutexWait(std::uint32_t* word, std::uint32_t expected, std::uint32_t timeoutMs);
long sysFutexWake(std::uint32_t* word, int count);

}  // namespace ostrevane
