#include "core/linux_syscalls.hpp"

#include <windows.h>

#include "core/linux_syscall_raw.hpp"
#include "core/proc_address.hpp"

namespace ostrevane {
namespace {

using linuxcall::Call;
using linuxcall::invoke;

// The kernel's struct timespec: two longs of the Linux ABI, which are pointer
// sized (Windows' long is 32-bit on Win64, so it cannot serve).
struct KernelTimespec {
    std::intptr_t seconds;
    std::intptr_t nanoseconds;
};

constexpr std::intptr_t kSchedFifo = 1;
constexpr std::intptr_t kPrSetPdeathsig = 1;
constexpr std::intptr_t kFutexWait = 0;
constexpr std::intptr_t kFutexWake = 1;
constexpr std::intptr_t kOpenAppendFlags = 01 | 0100 | 02000 | 02000000;  // O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC
constexpr std::intptr_t kNewFileMode = 0666;                              // less the umask, as Wine creates files

KernelTimespec timespecOf(std::int64_t nanoseconds) {
    return {static_cast<std::intptr_t>(nanoseconds / 1000000000),
            static_cast<std::intptr_t>(nanoseconds % 1000000000)};
}

// Wine's ntdll names the kernel it runs on; empty when not under Wine.
std::string_view wineHostSysname() {
    using HostVersion = void(__cdecl*)(const char** sysname, const char** release);
    const auto hostVersion = procAddress<HostVersion>(GetModuleHandleW(L"ntdll.dll"), "wine_get_host_version");
    if (hostVersion == nullptr) {
        return {};
    }
    const char* sysname = nullptr;
    const char* release = nullptr;
    hostVersion(&sysname, &release);
    return sysname != nullptr ? std::string_view(sysname) : std::string_view();
}

std::intptr_t address(const void* pointer) {
    return reinterpret_cast<std::intptr_t>(pointer);
}

}  // namespace

bool linuxSyscallsAvailable() {
    static const bool available = decideLinuxSyscalls(wineHostSysname(), [] { return invoke(Call::getppid); });
    return available;
}

long sysGetpid() {
    return static_cast<long>(invoke(Call::getpid));
}

long sysGettid() {
    return static_cast<long>(invoke(Call::gettid));
}

long sysKill(std::int32_t pid, int signal) {
    return static_cast<long>(invoke(Call::kill, pid, signal));
}

long sysSetParentDeathSignal(int signal) {
    return static_cast<long>(invoke(Call::prctl, kPrSetPdeathsig, signal));
}

long sysSetFifoScheduler(int priority) {
    const int parameter = priority;  // struct sched_param: one int
    return static_cast<long>(invoke(Call::schedSetscheduler, 0, kSchedFifo, address(&parameter)));
}

long sysGetScheduler() {
    return static_cast<long>(invoke(Call::schedGetscheduler, 0));
}

long sysNanosleep(long nanoseconds) {
    const KernelTimespec duration = timespecOf(nanoseconds);
    return static_cast<long>(invoke(Call::nanosleep, address(&duration), 0));
}

long sysFutexWait(std::uint32_t* word, std::uint32_t expected, std::uint32_t timeoutMs) {
    const KernelTimespec timeout = timespecOf(static_cast<std::int64_t>(timeoutMs) * 1000000);
    return static_cast<long>(
        invoke(Call::futex, address(word), kFutexWait, static_cast<std::intptr_t>(expected), address(&timeout)));
}

long sysFutexWake(std::uint32_t* word, int count) {
    return static_cast<long>(invoke(Call::futex, address(word), kFutexWake, count));
}

long sysAppendToFile(const char* path, const char* data, std::size_t size) {
    const std::intptr_t descriptor = invoke(Call::open, address(path), kOpenAppendFlags, kNewFileMode);
    if (descriptor < 0) return static_cast<long>(descriptor);
    const std::intptr_t written = invoke(Call::write, descriptor, address(data), static_cast<std::intptr_t>(size));
    invoke(Call::close, descriptor);
    return static_cast<long>(written);
}

}  // namespace ostrevane
