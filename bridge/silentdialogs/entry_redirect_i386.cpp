// 32-bit: the hot patch where the entry was built for it; elsewhere (Wine's
// user32 starts with a stack realignment) a near jump over the entry itself.
#include "silentdialogs/entry_redirect.hpp"

#include "silentdialogs/jump_bytes.hpp"

namespace ostrevane::silentdialogs {

bool redirectEntryPoint(std::uint8_t* entry, const void* replacement) noexcept {
    const auto entryAddress = reinterpret_cast<std::uintptr_t>(entry);
    const auto target = reinterpret_cast<std::uintptr_t>(replacement);
    if (hasHotPatchPrologue(std::span<const std::uint8_t, 7>(entry - 5, 7))) {
        return writeHotPatch(entry, nearJumpBytes(entryAddress - 5, target));
    }
    if (startsWithJump(std::span<const std::uint8_t>(entry, 2))) return false;
    return writeCode(entry, nearJumpBytes(entryAddress, target));
}

}  // namespace ostrevane::silentdialogs
