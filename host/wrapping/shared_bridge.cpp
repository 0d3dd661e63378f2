/*
 * Hands out bridges by architecture. The map keeps only weak references, so the callers' shared
 * pointers decide how long a bridge lives.
 */
#include "shared_bridge.hpp"

#include <atomic>
#include <map>
#include <mutex>

namespace ostrevane::wrapping {

std::shared_ptr<Bridge> sharedBridge(const WineSetup& wine) {
    static std::mutex mutex;
    static std::map<BridgeArch, std::weak_ptr<Bridge>> bridges;
    std::lock_guard lock(mutex);
    // The lock is held through the start below, so two threads cannot both find none and start one
    // each.
    if (auto running = bridges[wine.arch].lock(); running && running->running()) return running;
    BridgeOptions options;
    options.wine = wine;
    auto started = std::make_shared<Bridge>(options);
    bridges[wine.arch] = started;
    return started;
}

std::uint32_t nextInstanceId() {
    static std::atomic<std::uint32_t> next{1};
    return next++;
}

WineSetup wineOf(const WrapperDescription& d) {
    WineSetup wine;
    wine.wine64 = d.wine64;
    wine.prefix = d.prefix;
    wine.bridgeDir = d.bridgeDir;
    wine.arch = d.arch;
    return wine;
}

}  // namespace ostrevane::wrapping
