#include "transport/instance_runtime.hpp"

#include <windows.h>

#include "core/log.hpp"
#include "core/text.hpp"

namespace ostrevane {

void loadInstance(InstanceTable& table, unsigned id, unsigned sampleRate, unsigned maxBlock, const std::string& path) {
    table.erase(id);  // the old instance is gone before the new one opens anything

    auto instance = std::make_unique<InstanceRuntime>();
    instance->id = id;
    instance->path = utf8ToWide(path);
    instance->sampleRate = sampleRate != 0 ? sampleRate : 44100;
    instance->maxBlock = maxBlock != 0 ? maxBlock : 2048;

    const std::string tag = "LOAD id=" + std::to_string(id);
    if (!openInstanceIpc(instance->ipc, id)) {
        const DWORD error = GetLastError();
        logLine(tag + " ipc.open FAILED gle=" + std::to_string(error));
        return;
    }

    // No plug-in kind can be loaded by this build: every LOAD that got its
    // shared objects ends as a failed instance.
    instance->ipc.shared->header.state = protocol::kStateFailed;
    logLine(tag + " FAILED");
    table.emplace(id, std::move(instance));
}

void idleInstance(InstanceRuntime&) {
    // Nothing is loaded yet, so there is nothing to tick.
}

}  // namespace ostrevane
