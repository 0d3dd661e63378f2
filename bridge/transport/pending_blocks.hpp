// Which block of the shared ring the audio thread serves next when the one it
// expected is not there. Pure; audio thread.
#pragma once

#include <cstdint>

#include "ostrevane/protocol/block.hpp"

namespace ostrevane {

// The smallest sequence at or after `expected` whose block is written but not
// completed, 0 when there is none. A block in a slot other than its own
// (sequence mod 24) is a host error and is not counted.
std::uint64_t smallestPendingSequence(const protocol::SharedBlock& shared, std::uint64_t expected) noexcept;

}  // namespace ostrevane
