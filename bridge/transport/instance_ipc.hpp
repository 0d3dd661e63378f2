// The three /dev/shm objects of one instance: the shared block, the request
// region (whose first word wakes the audio thread) and the response region.
#pragma once

#include <cstdint>

#include "core/shared_file_mapping.hpp"
#include "ostrevane/protocol/block.hpp"

namespace ostrevane {

struct InstanceIpc {
    SharedFileMapping block;
    SharedFileMapping request;
    std::uint32_t* requestWord = nullptr;  // changed only atomically
    SharedFileMapping response;
    void* responseRegion = nullptr;        // the host's, but for the completion signal
    protocol::SharedBlock* shared = nullptr;
};

// Opens and validates the objects named after the host pid and the LOAD id.
// On false the caller logs GetLastError(); the mismatch line for a wrong
// blockBytes is logged here.
bool openInstanceIpc(InstanceIpc& ipc, std::uint32_t id);
void closeInstanceIpc(InstanceIpc& ipc);

}  // namespace ostrevane
