// Sending an entry point of a loaded DLL to a replacement for the rest of the
// process's life. Call before other threads may run the entry (no plug-in code
// runs yet when the message boxes are taken over).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ostrevane::silentdialogs {

// Architecture-specific. True when the entry now jumps to `replacement`;
// false when it was left alone (already redirected, too short, or not
// writable). A replacement never returns into the original, so the bytes
// overwritten are not kept.
bool redirectEntryPoint(std::uint8_t* entry, const void* replacement) noexcept;

// Writes `bytes` over code at `at`: the pages are made writable for the write,
// their protection put back and the instruction cache flushed.
bool writeCode(std::uint8_t* at, std::span<const std::uint8_t> bytes) noexcept;

// The hot patch: the near jump into the five filler bytes before `entry`, then
// the short jump back at the entry as one 16-bit store.
bool writeHotPatch(std::uint8_t* entry, std::span<const std::uint8_t, 5> nearJump) noexcept;

}  // namespace ostrevane::silentdialogs
