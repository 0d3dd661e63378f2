// What a VST2 plug-in tells the host through the shared block about itself:
// latency and channel layout. Called after loading, on audioMasterIOChanged,
// after a sample-rate change and by the idle audio thread.
#pragma once

#include "vst2/vst2_plugin.hpp"

namespace ostrevane {

// Any thread. Publishes initialDelay (0 when negative) when it differs from
// what was published last. Needs `effect` and `shared`.
void publishVst2Latency(Vst2Plugin& plugin);

// Any thread. Writes numInputs, numOutputs and editorAvailability.
void publishVst2Ports(Vst2Plugin& plugin);

}  // namespace ostrevane
