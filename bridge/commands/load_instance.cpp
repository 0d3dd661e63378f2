#include "commands/load_instance.hpp"

#include <windows.h>

#include "core/log.hpp"
#include "core/shared_fields.hpp"
#include "core/text.hpp"
#include "kinds/plugin_factory.hpp"

namespace ostrevane {

void loadInstance(InstanceTable& table, SpareAudioThread& spare, unsigned id, unsigned sampleRate, unsigned maxBlock,
                  const std::string& path) {
    table.erase(id);

    auto runtime = std::make_unique<InstanceRuntime>();
    runtime->id = id;
    runtime->sampleRate = sampleRate != 0 ? sampleRate : 44100;
    runtime->maxBlock = maxBlock != 0 ? maxBlock : 2048;
    runtime->path = utf8ToWide(path);

    const std::string prefix = "LOAD id=" + std::to_string(id);
    if (!openInstanceIpc(runtime->ipc, id)) {
        logLine(prefix + " ipc.open FAILED gle=" + std::to_string(GetLastError()));
        return;
    }
    protocol::BlockHeader& header = runtime->ipc.shared->header;

    LoadFault fault;
    if (loadPlugin(runtime->plugin, runtime->path, runtime->sampleRate, runtime->maxBlock, runtime->ipc.shared,
                   fault)) {
        runtime->loaded = true;
        runtime->running = true;
        // Ready before the thread exists: a block the host queued before LOAD
        // may crash at once, and the 2 the thread then stores must stay.
        storeShared(header.state, protocol::kStateReady);
        if (startAudioThread(*runtime, spare)) {
            logLine(prefix + " Ready");
            spare.prepare();  // for the next LOAD, while the host goes on
        } else {
            logLine("load: the audio thread could not be started");
            logLine(prefix + " FAILED");
            storeShared(header.state, protocol::kStateFailed);
        }
    } else if (fault.valid) {
        logLine(prefix + " FAULTED " + describeFault(fault));
        runtime->faulted = true;
        storeShared(header.state, protocol::kStateFailed);
    } else {
        logLine(prefix + " FAILED");
        storeShared(header.state, protocol::kStateFailed);
    }
    table[id] = std::move(runtime);
}

}  // namespace ostrevane
