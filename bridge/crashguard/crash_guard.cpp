#include "crashguard/crash_guard.hpp"

#include "core/text.hpp"

#include <atomic>
#include <cstdio>

namespace ostrevane::crashguard {
namespace {

// The current guard lives in a Win32 TLS slot rather than a thread_local:
// mingw's thread_local may allocate on a thread's first access, and the filter
// must not allocate on a thread that has just crashed (perhaps inside malloc).
std::atomic<DWORD> guardSlot{TLS_OUT_OF_INDEXES};

DWORD slotForInstall() noexcept {
    DWORD slot = guardSlot.load(std::memory_order_acquire);
    if (slot != TLS_OUT_OF_INDEXES) return slot;
    const DWORD fresh = TlsAlloc();
    if (guardSlot.compare_exchange_strong(slot, fresh, std::memory_order_acq_rel)) return fresh;
    TlsFree(fresh);  // another thread was first
    return slot;
}

CrashGuard* currentGuard() noexcept {
    const DWORD slot = guardSlot.load(std::memory_order_acquire);
    if (slot == TLS_OUT_OF_INDEXES) return nullptr;
    return static_cast<CrashGuard*>(TlsGetValue(slot));
}

void setCurrentGuard(CrashGuard* guard) noexcept {
    TlsSetValue(guardSlot.load(std::memory_order_acquire), guard);
}

// Stack kept free for handling a stack overflow: the overflow is raised while
// this much is left, so that the exception's dispatch and the filter have room
// to run, and the jump back to the guard then frees the whole stack again.
constexpr ULONG kOverflowReserve = 64 * 1024;
constexpr std::size_t kPage = 4096;

// An overflow is raised when the stack grows into a guard page that lies
// within the guaranteed reserve. Wine commits a thread's whole stack and keeps
// a single guard page at its very bottom, where nothing is left to handle the
// overflow with, and the overflow consumes the guard page: so one is put just
// above the reserve, on a thread's first guarded call and after each overflow.
void armOverflowGuard() noexcept {
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(&region, &region, sizeof region) == 0 || region.AllocationBase == nullptr) return;
    char* const guardPage = static_cast<char*>(region.AllocationBase) + kPage + kOverflowReserve;
    DWORD previous = 0;
    VirtualProtect(guardPage, kPage, PAGE_READWRITE | PAGE_GUARD, &previous);
}

void prepareStackForOverflow() noexcept {
    ULONG guarantee = kOverflowReserve;
    if (!SetThreadStackGuarantee(&guarantee)) return;
    if (guarantee < kOverflowReserve) armOverflowGuard();  // the thread's first guarded call
}

// Process-wide; only a thread inside a guarded call recovers.
LONG WINAPI unhandledExceptionFilter(EXCEPTION_POINTERS* pointers) {
    CrashGuard* guard = currentGuard();
    if (guard == nullptr || pointers == nullptr || pointers->ExceptionRecord == nullptr)
        return EXCEPTION_CONTINUE_SEARCH;
    guard->record = *pointers->ExceptionRecord;
    guard->pointers.ExceptionRecord = &guard->record;
    guard->pointers.ContextRecord = nullptr;
    __builtin_longjmp(guard->resumePoint, 1);
}

// A C++ exception that a mingw-built plug-in throws and does not catch is
// caught by guardedCall, as the bridge's frames that it passes on its way up
// may not let it through. Its record, kept here when it is raised, tells
// where it came from.
LONG CALLBACK keepCppExceptionRecord(EXCEPTION_POINTERS* pointers) {
    CrashGuard* guard = currentGuard();
    if (guard != nullptr && pointers != nullptr && pointers->ExceptionRecord != nullptr &&
        pointers->ExceptionRecord->ExceptionCode == kGccCppException)
        guard->record = *pointers->ExceptionRecord;
    return EXCEPTION_CONTINUE_SEARCH;
}

void keepCppExceptionRecordsOnce() noexcept {
    static const bool installed = AddVectoredExceptionHandler(0, keepCppExceptionRecord) != nullptr;
    (void)installed;
}

}  // namespace

void installGuard(CrashGuard& guard) noexcept {
    slotForInstall();
    keepCppExceptionRecordsOnce();
    guard.record.ExceptionCode = 0;
    guard.previous = currentGuard();
    if (guard.previous == nullptr) prepareStackForOverflow();
    guard.savedHandlerChain = handlerChainHead();
    guard.active = true;
    setCurrentGuard(&guard);
    // Again on every call: plug-ins may have put their own filter in place.
    SetUnhandledExceptionFilter(unhandledExceptionFilter);
}

void leaveGuard(CrashGuard& guard) noexcept {
    if (guard.active) setCurrentGuard(guard.previous);
}

void cppExceptionFault(CrashGuard& guard, LoadFault& fault) noexcept {
    leaveGuard(guard);
    if (guard.record.ExceptionCode != kGccCppException) {
        guard.record = EXCEPTION_RECORD{};
        guard.record.ExceptionCode = kGccCppException;
    }
    guard.pointers.ExceptionRecord = &guard.record;
    guard.pointers.ContextRecord = nullptr;
    summariseFault(&guard.pointers, fault);
}

void recoverGuard(CrashGuard& guard) noexcept {
    restoreHandlerChain(guard.savedHandlerChain);
    if (guard.record.ExceptionCode == EXCEPTION_STACK_OVERFLOW) armOverflowGuard();
    if (guard.active) {
        guard.active = false;
        setCurrentGuard(guard.previous);
    }
}

}  // namespace ostrevane::crashguard

namespace ostrevane {

void summariseFault(const EXCEPTION_POINTERS* pointers, LoadFault& fault) {
    if (pointers == nullptr || pointers->ExceptionRecord == nullptr) return;
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    fault.code = record.ExceptionCode;
    fault.address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
    if (record.NumberParameters > 1) {
        fault.accessKind = static_cast<std::uint32_t>(record.ExceptionInformation[0]);
        fault.accessAddress = record.ExceptionInformation[1];
    }
    fault.valid = true;
}

namespace {

std::string faultLocation(std::uint64_t address) {
    if (address == 0) return "null";
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(address)),
                            &module) ||
        module == nullptr)
        return "unknown-module";
    wchar_t path[260] = {};
    const DWORD length = GetModuleFileNameW(module, path, 260);
    std::wstring_view name(path, length < 260 ? length : 259);
    const auto slash = name.find_last_of(L"\\/");
    if (slash != std::wstring_view::npos) name.remove_prefix(slash + 1);
    char offset[32];
    std::snprintf(offset, sizeof offset, "+0x%llX",
                  static_cast<unsigned long long>(address - reinterpret_cast<std::uintptr_t>(module)));
    return wideToUtf8(name) + offset;
}

const char* accessName(std::uint32_t kind) {
    switch (kind) {
    case 1: return "write";
    case 8: return "exec";
    default: return "read";
    }
}

}  // namespace

std::string describeFault(const LoadFault& fault) {
    char code[24];
    std::snprintf(code, sizeof code, "seh=0x%08X", static_cast<unsigned>(fault.code));
    if (!fault.valid) return code;
    char access[64];
    std::snprintf(access, sizeof access, " (%s @0x%llX)", accessName(fault.accessKind),
                  static_cast<unsigned long long>(fault.accessAddress));
    return std::string(code) + " at " + faultLocation(fault.address) + access;
}

}  // namespace ostrevane
