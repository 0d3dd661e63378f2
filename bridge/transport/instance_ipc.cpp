/*
 * Maps the shared objects of one instance in the order block, request, response, and stops at the
 * first that does not open or validate. A failed open undoes nothing: what was mapped before it
 * stays in the InstanceIpc for closeInstanceIpc to release. Closing runs in reverse and clears
 * each pointer before its mapping goes, so none is left pointing into a closed view.
 */
#include "transport/instance_ipc.hpp"

#include <string>

#include "core/host_pid.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"
#include "ostrevane/protocol/names.hpp"

namespace ostrevane {
namespace {

std::string objectFileName(const char* prefix, const std::string& key) {
    return shmFileName(L"Local\\" + utf8ToWide(prefix) + utf8ToWide(key));
}

bool headerValid(const protocol::BlockHeader& header, std::uint32_t id) {
    if (header.magic != protocol::kBlockMagic || header.version != protocol::kBlockVersion) {
        return false;
    }
    // Compared only once magic and version match, so the size line is logged for a block of this
    // protocol version and not for arbitrary content.
    if (header.blockBytes != protocol::kBlockBytes) {
        logLine("ipc.open: blockBytes mismatch host=" + std::to_string(header.blockBytes) +
                " child=" + std::to_string(protocol::kBlockBytes));
        return false;
    }
    return header.instanceId == id;
}

}  // namespace

bool openInstanceIpc(InstanceIpc& ipc, std::uint32_t id) {
    const std::string key = protocol::instanceKey(hostPid(), id);
    if (!ipc.block.open(objectFileName(protocol::kBlockObjectPrefix, key), protocol::kBlockBytes)) {
        return false;
    }
    ipc.shared = static_cast<protocol::SharedBlock*>(ipc.block.view());
    // Validated before the other two objects are opened; ipc.shared stays set on this false
    // return.
    if (!headerValid(ipc.shared->header, id)) {
        return false;
    }
    if (!ipc.request.open(objectFileName(protocol::kRequestObjectPrefix, key), protocol::kRegionBytes)) {
        return false;
    }
    ipc.requestWord = static_cast<std::uint32_t*>(ipc.request.view());
    if (!ipc.response.open(objectFileName(protocol::kResponseObjectPrefix, key), protocol::kRegionBytes)) {
        return false;
    }
    ipc.responseRegion = ipc.response.view();
    return true;
}

void closeInstanceIpc(InstanceIpc& ipc) {
    ipc.responseRegion = nullptr;
    ipc.response.close();
    ipc.requestWord = nullptr;
    ipc.request.close();
    ipc.shared = nullptr;
    ipc.block.close();
}

}  // namespace ostrevane
