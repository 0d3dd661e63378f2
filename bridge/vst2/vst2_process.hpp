// A VST2 plug-in's share of one block: transport, MIDI, the host's parameter
// changes and the processing routine. Audio thread only.
#pragma once

#include <cstdint>

#include "ostrevane/protocol/block.hpp"
#include "vst2/hosted_plugin.hpp"

namespace ostrevane {

// Called by processBlock inside the plug-in's in-process window, under its
// crash guard, with the slot's outputs zeroed for `frames` (at most 2048).
void processVst2Block(HostedPlugin& plugin, protocol::BlockHeader* header, protocol::BlockSlot* slot,
                      std::uint32_t frames) noexcept;

}  // namespace ostrevane
