// One block of the shared ring through an instance's plug-in, whatever its
// kind: the pause check, zeroed outputs and the crash guard are common; the
// plug-in's own work is HostedPlugin::process.
// Audio thread only.
#pragma once

#include <cstdint>

#include "hosted/hosted_plugin.hpp"
#include "ostrevane/protocol/block.hpp"
#include "transport/block_buffers.hpp"

namespace ostrevane {

// True when the block has been handled (processed, or silenced while the
// command thread holds the pause). False when the plug-in crashed: the fault
// has been logged and exceptionCode holds its code. `silence` is the slot's.
bool processBlock(HostedPlugin& plugin, protocol::BlockHeader* header, protocol::BlockSlot* slot,
                  SlotSilence& silence, std::uint32_t& exceptionCode) noexcept;

}  // namespace ostrevane
