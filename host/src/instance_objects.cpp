/*
 * Creates the shared-memory files through which host and bridge exchange one instance's data, and
 * hands out typed pointers into them. The public constructor goes through createDefective with
 * default defects, so regular and deliberately faulty sets are built by the same steps. Each file
 * is held in an optional that owns it; an omitted one stays empty and its accessor returns null.
 */
#include <ostrevane/instance_objects.hpp>

#include <ostrevane/protocol/names.hpp>

namespace ostrevane {

namespace {

std::optional<SharedMemoryFile> makeRegion(bool omit, const char* prefix, const std::string& key, std::size_t bytes) {
    if (omit) return std::nullopt;
    return SharedMemoryFile(prefix + key, bytes);
}

}  // namespace

InstanceObjects::InstanceObjects(pid_t hostPid, std::uint32_t id)
    : InstanceObjects(createDefective(hostPid, id, ObjectDefects{})) {}

InstanceObjects::InstanceObjects(std::string key, std::optional<SharedMemoryFile> block,
                                 std::optional<SharedMemoryFile> request,
                                 std::optional<SharedMemoryFile> response)
    : key_(std::move(key)), block_(std::move(block)), request_(std::move(request)), response_(std::move(response)) {}

InstanceObjects InstanceObjects::createDefective(pid_t hostPid, std::uint32_t id, const ObjectDefects& d) {
    const std::string key = protocol::instanceKey(static_cast<std::uint32_t>(hostPid), id);
    auto block = makeRegion(d.omitBlock, protocol::kBlockObjectPrefix, key, d.blockFileBytes);
    // A file that ends before instanceId does gets no header at all, since writing these fields
    // would run past the mapping.
    if (block && block->size() >= offsetof(protocol::BlockHeader, instanceId) + 4) {
        // The file starts zeroed; the host's part of the header is these four.
        auto& h = *static_cast<protocol::BlockHeader*>(block->data());
        h.magic = d.magic;
        h.version = d.version;
        h.blockBytes = d.blockBytes;
        // Without an override the header carries the same id that went into the key.
        h.instanceId = d.instanceId.value_or(id);
    }
    // If creating this or the next region throws, the files made so far are unlinked by their
    // destructors.
    auto request = makeRegion(d.omitRequest, protocol::kRequestObjectPrefix, key, protocol::kRegionBytes);
    auto response = makeRegion(d.omitResponse, protocol::kResponseObjectPrefix, key, protocol::kRegionBytes);
    if (response)
        static_cast<protocol::ResponseRegion*>(response->data())->completionSignal = protocol::kCompletionSignalRequested;
    return InstanceObjects(key, std::move(block), std::move(request), std::move(response));
}

protocol::SharedBlock* InstanceObjects::block() const noexcept {
    // Stricter than the check at creation: a file may be long enough for the header fields and
    // still give null here, because callers get a pointer to the whole SharedBlock.
    if (!block_ || block_->size() < sizeof(protocol::SharedBlock)) return nullptr;
    return static_cast<protocol::SharedBlock*>(block_->data());
}

std::uint32_t* InstanceObjects::requestWord() const noexcept {
    return request_ ? static_cast<std::uint32_t*>(request_->data()) : nullptr;
}

void InstanceObjects::unlinkFiles() noexcept {
    // Removes only the names; the mappings stay, so pointers already handed out remain valid.
    // Calling it again does nothing.
    for (auto* object : {&block_, &request_, &response_})
        if (*object) (*object)->unlinkNow();
}

protocol::ResponseRegion* InstanceObjects::response() const noexcept {
    return response_ ? static_cast<protocol::ResponseRegion*>(response_->data()) : nullptr;
}

}  // namespace ostrevane
