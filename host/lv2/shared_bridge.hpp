// One bridge per host process and Windows architecture, started when the
// first wrapped plug-in of that architecture is instantiated and ended with
// the last one. Any thread; instantiation and cleanup hold a lock.
#pragma once

#include <memory>

#include <ostrevane/bridge.hpp>

namespace ostrevane::lv2 {

// The running bridge for `wine.arch`, started with `wine` when there is none
// (or the previous one has ended). Throws Error when it cannot be started.
std::shared_ptr<Bridge> sharedBridge(const WineSetup& wine);

// An instance id no other instance of this process uses.
std::uint32_t nextInstanceId();

}  // namespace ostrevane::lv2
