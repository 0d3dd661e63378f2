// 64-bit: an absolute jump over the first 14 bytes of the entry. A near jump
// cannot be used, because the replacement may lie more than 2 GiB away.
#include "silentdialogs/entry_redirect.hpp"

#include <windows.h>

#include "silentdialogs/jump_bytes.hpp"

namespace ostrevane::silentdialogs {
namespace {

// The function's own unwind record tells its length; overwriting past its end
// would break the function behind it.
bool hasRoomFor(std::uint8_t* entry, std::size_t bytes) noexcept {
    DWORD64 imageBase = 0;
    const auto address = reinterpret_cast<DWORD64>(entry);
    const RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(address, &imageBase, nullptr);
    if (function == nullptr || imageBase + function->BeginAddress != address) return false;
    return function->EndAddress - function->BeginAddress >= bytes;
}

}  // namespace

bool redirectEntryPoint(std::uint8_t* entry, const void* replacement) noexcept {
    const auto jump = absoluteJumpBytes(reinterpret_cast<std::uintptr_t>(replacement));
    if (startsWithJump(std::span<const std::uint8_t>(entry, 2))) return false;
    if (!hasRoomFor(entry, jump.size())) return false;
    return writeCode(entry, jump);
}

}  // namespace ostrevane::silentdialogs
