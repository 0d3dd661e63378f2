// The class id a synced plug-in's VST3 wrapper announces: a pure function of
// its description, so that a project finds the plug-in again after every
// sync. A 64-bit Windows VST3 keeps its own class id, so that a project saved
// on Windows finds it on Linux; every other plug-in gets an id derived from
// what identifies it, 32-bit plug-ins one of their own (they may sit beside
// their 64-bit build).
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "wrapper_description.hpp"

namespace ostrevane::vst3wrap {

using ClassId = std::array<char, 16>;

ClassId classIdOf(const wrapping::WrapperDescription& description);

// A Windows class id, 32 hex digits of its bytes in GUID memory order, in the
// byte order Linux hosts and plug-ins use. Both platforms write an id as the
// same text (its four words), which is what projects store; on Windows the
// first word and the halves of the second are little-endian in memory. Empty
// when `hex` is not 32 hex digits.
std::optional<ClassId> linuxClassId(std::string_view hex);

}  // namespace ostrevane::vst3wrap
