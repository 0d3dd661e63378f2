// x86-64 Linux: the `syscall` instruction, number in rax, arguments in rdi,
// rsi, rdx, r10, r8, r9; the kernel clobbers rcx and r11.
#include "core/linux_syscall_raw.hpp"

namespace ostrevane::linuxcall {
namespace {

constexpr std::intptr_t number(Call call) {
    switch (call) {
    case Call::getpid: return 39;
    case Call::kill: return 62;
    case Call::getppid: return 110;
    case Call::schedSetscheduler: return 144;
    case Call::schedGetscheduler: return 145;
    case Call::nanosleep: return 35;
    case Call::prctl: return 157;
    case Call::gettid: return 186;
    case Call::futex: return 202;
    case Call::open: return 2;
    case Call::write: return 1;
    case Call::close: return 3;
    }
    return -1;
}

}  // namespace

std::intptr_t invoke(Call call, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3, std::intptr_t a4,
                     std::intptr_t a5) noexcept {
    register std::intptr_t r10 asm("r10") = a4;
    register std::intptr_t r8 asm("r8") = a5;
    register std::intptr_t r9 asm("r9") = 0;
    std::intptr_t result;
    asm volatile("syscall"
                 : "=a"(result)
                 : "0"(number(call)), "D"(a1), "S"(a2), "d"(a3), "r"(r10), "r"(r8), "r"(r9)
                 : "rcx", "r11", "memory");
    return result;
}

}  // namespace ostrevane::linuxcall
