// The JSON forms of `info` and of the render summary (--json).
#pragma once

#include "plugin_description.hpp"
#include "signal_stats.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrevane::cli {

nlohmann::json descriptionJson(const PluginDescription& d);

struct RenderReport {
    std::string output;
    RenderSummary summary;
    std::int32_t latency;
    bool latencyCompensated;
    std::size_t deferredEvents;  // MIDI events moved to a later block (block full)
};

nlohmann::json renderJson(const RenderReport& r);

}  // namespace ostrevane::cli
