// The three /dev/shm objects of one instance: the shared block and the 64-byte
// request and response regions, named "OstrevaneVST2Shm_"/"Req_"/"Resp_" +
// instanceKey(hostPid, id). Created and removed by their owner.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include <ostrevane/protocol/block.hpp>
#include <ostrevane/protocol/response.hpp>
#include <ostrevane/shared_memory.hpp>

namespace ostrevane {

// Deliberate defects, for tests of how the bridge rejects broken objects.
// The defaults describe correct objects.
struct ObjectDefects {
    bool omitBlock = false;
    std::size_t blockFileBytes = protocol::kBlockBytes;  // the file's real size
    std::uint32_t magic = protocol::kBlockMagic;
    std::uint32_t version = protocol::kBlockVersion;
    std::uint32_t blockBytes = protocol::kBlockBytes;    // the header field
    std::optional<std::uint32_t> instanceId;             // header field; default the id
    bool omitRequest = false;
    bool omitResponse = false;
};

class InstanceObjects {
public:
    // Correct, initialised objects: magic, version 13, blockBytes, instanceId,
    // and the completion signal requested in the response region.
    InstanceObjects(pid_t hostPid, std::uint32_t id);
    // Low-level: objects with the given defects (the bridge should refuse them).
    static InstanceObjects createDefective(pid_t hostPid, std::uint32_t id,
                                           const ObjectDefects& defects);

    InstanceObjects(InstanceObjects&&) noexcept = default;
    InstanceObjects& operator=(InstanceObjects&&) = delete;

    // Null when the object was omitted or is too short to hold the whole block.
    protocol::SharedBlock* block() const noexcept;
    std::uint32_t* requestWord() const noexcept;
    protocol::ResponseRegion* response() const noexcept;
    const std::string& key() const noexcept { return key_; }
    // Once the bridge has opened the objects: removes their names, so that
    // nothing is left in /dev/shm if this process dies.
    void unlinkFiles() noexcept;

private:
    InstanceObjects(std::string key, std::optional<SharedMemoryFile> block,
                    std::optional<SharedMemoryFile> request,
                    std::optional<SharedMemoryFile> response);

    std::string key_;
    std::optional<SharedMemoryFile> block_;
    std::optional<SharedMemoryFile> request_;
    std::optional<SharedMemoryFile> response_;
};

}  // namespace ostrevane
