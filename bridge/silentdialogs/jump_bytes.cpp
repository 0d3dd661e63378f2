/*
 * Encodes and recognises x86 jumps, working purely on the bytes and addresses passed in.
 */
#include "silentdialogs/jump_bytes.hpp"

namespace ostrevane::silentdialogs {

bool hasHotPatchPrologue(std::span<const std::uint8_t, 7> around) noexcept {
    for (std::size_t i = 0; i < 5; ++i) {
        if (around[i] != 0xCC && around[i] != 0x90) return false;
    }
    return around[5] == 0x8B && around[6] == 0xFF;
}

std::array<std::uint8_t, 5> nearJumpBytes(std::uint64_t from, std::uint64_t to) noexcept {
    // From 0x1000 to 0x2000 the displacement is 0x2000 - 0x1005 = 0xFFB, stored low byte first as
    // FB 0F 00 00.
    const auto displacement = static_cast<std::uint32_t>(to - (from + 5));
    return {0xE9, static_cast<std::uint8_t>(displacement), static_cast<std::uint8_t>(displacement >> 8),
            static_cast<std::uint8_t>(displacement >> 16), static_cast<std::uint8_t>(displacement >> 24)};
}

std::array<std::uint8_t, 14> absoluteJumpBytes(std::uint64_t to) noexcept {
    std::array<std::uint8_t, 14> bytes{0xFF, 0x25, 0, 0, 0, 0};
    // The jump reads its target from directly behind its own six bytes, so the address has to
    // start at index 6.
    for (std::size_t i = 0; i < 8; ++i) bytes[6 + i] = static_cast<std::uint8_t>(to >> (8 * i));
    return bytes;
}

bool startsWithJump(std::span<const std::uint8_t> code) noexcept {
    if (code.empty()) return false;
    if (code[0] == 0xE9 || code[0] == 0xEB) return true;
    // FF also begins other instructions, so the second byte decides.
    return code.size() >= 2 && code[0] == 0xFF && code[1] == 0x25;
}

}  // namespace ostrevane::silentdialogs
