// The ring in the shared block through which keys typed into an editor reach
// the host: the bridge writes a record, then advances keyWrite; the host reads
// and advances keyRead. Single producer (the command thread), single consumer.
#pragma once

#include <cstdint>

#include "ostrevane/protocol/block.hpp"

namespace ostrevane {

// Command thread. Appends {virtualKey, 0}; false, storing nothing, when the
// ring holds 64 unread records.
bool pushEditorKey(protocol::BlockHeader& header, std::uint32_t virtualKey) noexcept;

}  // namespace ostrevane
