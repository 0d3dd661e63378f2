// i386 Linux: `int 0x80`, number in eax, arguments in ebx, ecx, edx, esi, edi.
#include "core/linux_syscall_raw.hpp"

namespace ostrevane::linuxcall {
namespace {

constexpr std::intptr_t number(Call call) {
    switch (call) {
    case Call::getpid: return 20;
    case Call::kill: return 37;
    case Call::getppid: return 64;
    case Call::schedSetscheduler: return 156;
    case Call::schedGetscheduler: return 157;
    case Call::nanosleep: return 162;
    case Call::prctl: return 172;
    case Call::gettid: return 224;
    case Call::futex: return 240;
    case Call::open: return 5;
    case Call::write: return 4;
    case Call::close: return 6;
    }
    return -1;
}

}  // namespace

std::intptr_t invoke(Call call, std::intptr_t a1, std::intptr_t a2, std::intptr_t a3, std::intptr_t a4,
                     std::intptr_t a5) noexcept {
    std::intptr_t result;
    asm volatile("int $0x80"
                 : "=a"(result)
                 : "0"(number(call)), "b"(a1), "c"(a2), "d"(a3), "S"(a4), "D"(a5)
                 : "memory");
    return result;
}

}  // namespace ostrevane::linuxcall
