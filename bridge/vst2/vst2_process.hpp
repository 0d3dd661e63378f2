// A VST2 plug-in's share of one block: transport, MIDI, the host's parameter
// changes and the processing routine. Audio thread only.
#pragma once

#include <cstdint>

#include "ostrevane/protocol/block.hpp"
#include "vst2/vst2_plugin.hpp"

namespace ostrevane {

// Called through Vst2Plugin::process, inside the plug-in's in-process window
// and under its crash guard, for `frames` (at most 2048). Returns the outputs
// written, as HostedPlugin::process does.
// Not noexcept: a C++ exception that the plug-in lets out must reach the
// guard, which counts it as a fault.
OutputChannels processVst2Block(Vst2Plugin& plugin, protocol::BlockHeader* header, protocol::BlockSlot* slot,
                      std::uint32_t frames);

}  // namespace ostrevane
