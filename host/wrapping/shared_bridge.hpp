// One bridge per host process and Windows architecture, started when the
// first wrapped plug-in of that architecture is instantiated and ended with
// the last one. Any thread; instantiation and cleanup hold a lock.
#pragma once

#include <cstdint>
#include <memory>

#include <ostrevane/bridge.hpp>

#include "wrapper_description.hpp"

namespace ostrevane::wrapping {

// The running bridge for `wine.arch`, started with `wine` when there is none
// (or the previous one has ended). Throws Error when it cannot be started.
std::shared_ptr<Bridge> sharedBridge(const WineSetup& wine);

// An instance id no other instance of this process uses.
std::uint32_t nextInstanceId();

// The Wine a synced plug-in was described with.
WineSetup wineOf(const WrapperDescription& description);

}  // namespace ostrevane::wrapping
