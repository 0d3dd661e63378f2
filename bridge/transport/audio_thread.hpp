// The audio thread of one running instance: waits on the request word, serves
// the block ring in sequence order and skips blocks the host dropped.
#pragma once

#include <cstdint>

#include "ostrevane/protocol/block.hpp"

namespace ostrevane {

struct InstanceRuntime;

// The thread function. Returns when `running` is false or after a crash in
// block processing (which it reports and marks in the shared block).
void runAudioThread(InstanceRuntime& runtime);

// The smallest sequence at or after `expected` whose block is written but not
// completed, 0 when there is none. A block in a slot other than its own
// (sequence mod 24) is a host error and is not counted.
std::uint64_t smallestPendingSequence(const protocol::SharedBlock& shared, std::uint64_t expected);

}  // namespace ostrevane
