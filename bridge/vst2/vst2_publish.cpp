#include "vst2/vst2_publish.hpp"

#include <algorithm>

#include "transport/shared_fields.hpp"

namespace ostrevane {

void publishVst2Latency(HostedPlugin& plugin) {
    if (!plugin.effect || !plugin.shared) return;
    const std::int32_t latency = std::max<std::int32_t>(plugin.effect->initialDelay, 0);
    if (latency == plugin.reportedLatency) return;
    plugin.reportedLatency = latency;
    protocol::BlockHeader& header = plugin.shared->header;
    storeShared(header.latency, latency);
    incrementShared(header.latencySerial);
}

void publishVst2Ports(HostedPlugin& plugin) {
    if (!plugin.effect || !plugin.shared) return;
    protocol::BlockHeader& header = plugin.shared->header;
    storeShared(header.numInputs, std::max<std::int32_t>(plugin.effect->numInputs, 0));
    storeShared(header.numOutputs, std::max<std::int32_t>(plugin.effect->numOutputs, 0));
    storeShared(header.editorAvailability, (plugin.effect->flags & vst2::effFlagsHasEditor)
                                               ? protocol::kEditorAvailable
                                               : protocol::kEditorUnavailable);
}

}  // namespace ostrevane
