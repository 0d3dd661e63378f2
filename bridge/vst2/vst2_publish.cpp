#include "vst2/vst2_publish.hpp"

#include <algorithm>
#include <atomic>

#include "core/shared_fields.hpp"

namespace ostrevane {

namespace {

// Only ever run by the thread that holds latencyPublishing.
void publishCurrentLatency(Vst2Plugin& plugin) {
    const std::int32_t delay = std::atomic_ref<std::int32_t>(plugin.effect->initialDelay).load(std::memory_order_relaxed);
    const std::int32_t latency = std::max<std::int32_t>(delay, 0);
    if (latency == plugin.reportedLatency) return;
    plugin.reportedLatency = latency;
    protocol::BlockHeader& header = plugin.shared->header;
    storeShared(header.latency, latency);
    incrementShared(header.latencySerial);
}

}  // namespace

// Without a lock, and without letting two threads interleave their compare
// and publish (which published a value twice, or a stale one last): a thread
// asks for a recheck, and whoever holds the publication reads the latency
// again until no request is left. All accesses are sequentially consistent,
// so a request made while the holder lets go is seen by one of the two.
void publishVst2Latency(Vst2Plugin& plugin) {
    if (!plugin.effect || !plugin.shared) return;
    plugin.latencyRecheck.store(true);
    while (plugin.latencyRecheck.load() && !plugin.latencyPublishing.exchange(true)) {
        while (plugin.latencyRecheck.exchange(false)) publishCurrentLatency(plugin);
        plugin.latencyPublishing.store(false);
    }
}

void publishVst2Ports(Vst2Plugin& plugin) {
    if (!plugin.effect || !plugin.shared) return;
    protocol::BlockHeader& header = plugin.shared->header;
    storeShared(header.numInputs, std::max<std::int32_t>(plugin.effect->numInputs, 0));
    storeShared(header.numOutputs, std::max<std::int32_t>(plugin.effect->numOutputs, 0));
    storeShared(header.pluginMainInputs, std::max<std::int32_t>(plugin.effect->numInputs, 0));
    storeShared(header.pluginMainOutputs, std::max<std::int32_t>(plugin.effect->numOutputs, 0));
    storeShared(header.editorAvailability, (plugin.effect->flags & vst2::effFlagsHasEditor)
                                               ? protocol::kEditorAvailable
                                               : protocol::kEditorUnavailable);
}

}  // namespace ostrevane
