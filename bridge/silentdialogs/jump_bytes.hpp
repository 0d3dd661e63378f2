// Machine-code patterns that send an entry point to its replacement, built as
// plain bytes so that both architectures' forms are testable on either. Pure.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace ostrevane::silentdialogs {

// The five filler bytes (0xCC or 0x90) in front of a hot-patchable function
// and its first instruction, `mov edi, edi` (8B FF). `around` starts five
// bytes before the entry.
bool hasHotPatchPrologue(std::span<const std::uint8_t, 7> around) noexcept;

// `jmp rel32` (E9) placed at `from`, landing on `to`; the displacement counts
// from the end of the five-byte instruction and wraps at 32 bits.
std::array<std::uint8_t, 5> nearJumpBytes(std::uint64_t from, std::uint64_t to) noexcept;

// `jmp short -7` (EB F9): from the entry of a hot-patched function back to the
// near jump in the filler.
inline constexpr std::array<std::uint8_t, 2> kShortJumpBack{0xEB, 0xF9};

// `jmp qword [rip+0]` (FF 25 00000000) followed by the 64-bit target.
std::array<std::uint8_t, 14> absoluteJumpBytes(std::uint64_t to) noexcept;

// Whether code already starts with a jump (E9, EB or FF 25), as one that
// someone else redirected does: such an entry is left alone.
bool startsWithJump(std::span<const std::uint8_t> code) noexcept;

}  // namespace ostrevane::silentdialogs
