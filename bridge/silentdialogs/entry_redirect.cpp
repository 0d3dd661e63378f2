#include "silentdialogs/entry_redirect.hpp"

#include <windows.h>

#include <cstring>

#include "silentdialogs/jump_bytes.hpp"

namespace ostrevane::silentdialogs {
namespace {

// Runs `write` with [at, at + size) writable, then restores and flushes.
template <class Write>
bool withWritableCode(std::uint8_t* at, std::size_t size, Write&& write) noexcept {
    DWORD previous = 0;
    if (!VirtualProtect(at, size, PAGE_EXECUTE_READWRITE, &previous)) return false;
    write();
    DWORD ignored = 0;
    VirtualProtect(at, size, previous, &ignored);
    FlushInstructionCache(GetCurrentProcess(), at, size);
    return true;
}

}  // namespace

bool writeCode(std::uint8_t* at, std::span<const std::uint8_t> bytes) noexcept {
    return withWritableCode(at, bytes.size(), [&] { std::memcpy(at, bytes.data(), bytes.size()); });
}

bool writeHotPatch(std::uint8_t* entry, std::span<const std::uint8_t, 5> nearJump) noexcept {
    std::uint8_t* filler = entry - 5;
    return withWritableCode(filler, 7, [&] {
        std::memcpy(filler, nearJump.data(), nearJump.size());
        std::uint16_t jumpBack = 0;
        std::memcpy(&jumpBack, kShortJumpBack.data(), sizeof jumpBack);
        // One store, so that a thread entering now sees the old or the new
        // instruction, never half of each.
        *reinterpret_cast<volatile std::uint16_t*>(entry) = jumpBack;
    });
}

}  // namespace ostrevane::silentdialogs
