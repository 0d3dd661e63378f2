// The host's parameter ring in the shared block, read by the audio thread:
// the host writes a change, then advances paramWrite; the bridge takes it and
// advances paramRead. Audio thread; never blocks or allocates.
#pragma once

#include <cstdint>

#include "core/shared_fields.hpp"
#include "ostrevane/protocol/block.hpp"

namespace ostrevane {

// Hands `take` the waiting changes, oldest first, at most `limit` and at
// most one ring's worth, so that a corrupted write counter cannot hold the
// thread here. Each change is consumed (paramRead moves) before `take` runs.
// Returns how many were taken.
template <class Take>
std::uint32_t drainHostParameters(protocol::BlockHeader& header, std::uint32_t limit, Take&& take) noexcept {
    if (limit > protocol::kParamRingSize) limit = protocol::kParamRingSize;
    std::uint32_t read = loadShared(header.paramRead);
    std::uint32_t taken = 0;
    for (; taken < limit && read != loadShared(header.paramWrite); ++taken) {
        const protocol::ParamChange change = header.paramChanges[read % protocol::kParamRingSize];
        ++read;
        storeShared(header.paramRead, read);
        take(change);
    }
    return taken;
}

}  // namespace ostrevane
