// Raw Linux system calls made from inside Wine. The instruction and the call
// numbers differ per architecture (linux_syscalls_i386.cpp / _x86_64.cpp); the
// typed wrappers here are the same on both. Every wrapper except the probe may
// only be called when linuxSyscallsAvailable() is true.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ostrevane {

// Computed once per process; safe against concurrent first calls. Any thread.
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
// Appends `size` bytes to the file at the Linux `path` (created if missing) in
// one write, through a descriptor of its own: the bytes land whole at the end
// even when other threads append too. The number written, or a negated errno.
long sysAppendToFile(const char* path, const char* data, std::size_t size);

// A getppid answer that only a Linux kernel gives: a process id from 1 (init)
// to the kernel's largest pid, 2^23 - 1.
constexpr bool isLinuxParentPid(std::intptr_t result) {
    return result >= 1 && result <= 8388607;
}

// The decision behind linuxSyscallsAvailable. The instruction is only issued
// when Wine reports a Linux host: elsewhere (Windows, or Wine on another
// kernel) it would fault or mean something else. hostSysname is empty when
// the process does not run under Wine.
template <class Probe>
bool decideLinuxSyscalls(std::string_view hostSysname, Probe&& getppid) {
    if (hostSysname != "Linux") {
        return false;
    }
    return isLinuxParentPid(getppid());
}

}  // namespace ostrevane
