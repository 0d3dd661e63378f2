#include "transport/instance_runtime.hpp"

#include <windows.h>

#include <system_error>

#include "clap/clap_foreign.hpp"
#include "core/linux_syscalls.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"
#include "editor/keyboard_hook.hpp"
#include "editor/show_editor.hpp"
#include "foreign/output_ports.hpp"
#include "transport/audio_thread.hpp"
#include "transport/plugin_kind.hpp"
#include "transport/shared_fields.hpp"
#include "vst2/vst2_loader.hpp"
#include "vst3/vst3_foreign.hpp"

namespace ostrevane {
namespace {

// The host behind each non-VST2 kind; null for a kind not built in, whose
// LOAD fails with a log line naming the kind.
std::unique_ptr<ForeignPlugin> createForeignPlugin(PluginKind kind) {
    if (kind == PluginKind::vst3) return std::make_unique<Vst3Foreign>();
    if (kind == PluginKind::clap) return createClapForeign();
    return nullptr;
}

const char* kindName(PluginKind kind) {
    switch (kind) {
    case PluginKind::vst3: return "VST3";
    case PluginKind::clap: return "CLAP";
    case PluginKind::vst2: break;
    }
    return "VST2";
}

std::intptr_t dispatch(vst2::AEffect* effect, std::int32_t opcode, std::intptr_t value = 0) {
    return effect->dispatcher(effect, opcode, 0, value, nullptr, 0.0f);
}

void wakeAudioThread(InstanceIpc& ipc) {
    if (!ipc.requestWord) return;
    const std::uint32_t old = std::atomic_ref<std::uint32_t>(*ipc.requestWord).exchange(1);
    if (old == 0 && linuxSyscallsAvailable()) sysFutexWake(ipc.requestWord, 1);
}

void shutDownForeign(HostedPlugin& plugin) {
    hideEditor(plugin);
    plugin.foreign->unload();
}

void shutDownVst2(HostedPlugin& plugin) {
    hideEditor(plugin);
    vst2::AEffect* effect = plugin.effect;
    if (effect) {
        dispatch(effect, vst2::effStopProcess);
        dispatch(effect, vst2::effMainsChanged, 0);
        dispatch(effect, vst2::effClose);
    }
    plugin.effect = nullptr;
}

// False when the system refuses another thread; the instance then stays
// loaded but does not run.
bool startAudioThread(InstanceRuntime& runtime) {
    try {
        runtime.audioThread = std::thread(runAudioThread, std::ref(runtime));
        return true;
    } catch (const std::system_error&) {
        runtime.running = false;
        return false;
    }
}

}  // namespace

void idleInstance(InstanceRuntime& instance) {
    HostedPlugin& plugin = instance.plugin;
    if (plugin.foreign) {
        plugin.foreign->idle();
        refreshLatency(*plugin.foreign);
        return;
    }
    vst2::AEffect* effect = plugin.effect;
    if (effect && effect->dispatcher && plugin.editorOpen) {
        dispatch(effect, vst2::effEditIdle);
        dispatch(effect, vst2::effIdle);
    }
}

InstanceRuntime::~InstanceRuntime() {
    running = false;
    wakeAudioThread(ipc);
    if (audioThread.joinable()) audioThread.join();

    if (loaded && !faulted) {
        // A plug-in that crashes while closing must not take the bridge and
        // every other instance with it; its library then stays loaded.
        LoadFault fault;
        const bool closed = guardedCall(fault, [&] {
            if (plugin.foreign) {
                shutDownForeign(plugin);
            } else {
                shutDownVst2(plugin);
            }
        });
        if (!closed) {
            logLine("UNLOAD id=" + std::to_string(id) + " FAULTED " + describeFault(fault));
        } else if (!plugin.foreign && plugin.module) {
            FreeLibrary(plugin.module);
            plugin.module = nullptr;
        }
    }

    unregisterInstanceEditors(ipc.shared);
    plugin.foreign.reset();
    closeInstanceIpc(ipc);
}

bool loadPlugin(HostedPlugin& plugin, const std::wstring& path, std::uint32_t sampleRate,
                std::uint32_t maxBlock, protocol::SharedBlock* shared, LoadFault& fault) {
    const std::size_t tab = path.find(L'\t');
    std::wstring filePath = path.substr(0, tab);
    const std::string pluginId = tab == std::wstring::npos ? std::string() : wideToUtf8(path.substr(tab + 1));
    if (!filePath.empty() && filePath.front() == L'/') filePath = unixToDosPath(wideToUtf8(filePath));

    bool loaded = false;
    const bool clean = guardedCall(fault, [&] {
        const PluginKind kind = pluginKindOf(filePath);
        if (kind == PluginKind::vst2) {
            loaded = loadVst2(plugin, filePath, sampleRate, maxBlock, shared);
            return;
        }
        std::unique_ptr<ForeignPlugin> foreign = createForeignPlugin(kind);
        if (!foreign) {
            logLine(std::string("load: ") + kindName(kind) + " plug-ins are not supported by this bridge");
            return;
        }
        plugin.foreign = std::move(foreign);
        loaded = plugin.foreign->load(filePath, pluginId, sampleRate, static_cast<std::int32_t>(maxBlock),
                                      shared);
    });
    // A crash inside the entry point leaves the context pointing at this
    // instance; later callbacks on this thread must not find it.
    setLoadingContext(nullptr);
    return clean && loaded;
}

void loadInstance(InstanceTable& table, unsigned id, unsigned sampleRate, unsigned maxBlock,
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
    if (loadPlugin(runtime->plugin, runtime->path, runtime->sampleRate, runtime->maxBlock,
                   runtime->ipc.shared, fault)) {
        runtime->loaded = true;
        runtime->running = true;
        // Ready before the thread exists: a block the host queued before LOAD
        // may crash at once, and the 2 the thread then stores must stay.
        storeShared(header.state, protocol::kStateReady);
        if (startAudioThread(*runtime)) {
            logLine(prefix + " Ready");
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
