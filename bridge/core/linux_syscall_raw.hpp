// The one architecture-specific step of a raw Linux system call: the number
// and the instruction. Implemented by linux_syscalls_i386.cpp and
// linux_syscalls_x86_64.cpp; used only by linux_syscalls.cpp.
#pragma once

#include <cstdint>

namespace ostrevane::linuxcall {

enum class Call {
    getpid, kill, getppid, schedSetscheduler, schedGetscheduler, nanosleep, prctl, gettid, futex, open, write, close
};

// Unused arguments are passed as 0. Any thread.
std::intptr_t invoke(Call call, std::intptr_t a1 = 0, std::intptr_t a2 = 0, std::intptr_t a3 = 0,
                     std::intptr_t a4 = 0, std::intptr_t a5 = 0) noexcept;

}  // namespace ostrevane::linuxcall
