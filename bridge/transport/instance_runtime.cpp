/*
 * Starts, idles and tears down an instance. Teardown order matters: the audio thread is joined
 * first because it uses the plug-in and the mapped regions, then the plug-in is closed, and the
 * mappings go last.
 */
#include "transport/instance_runtime.hpp"

#include <windows.h>

#include <system_error>

#include "core/linux_syscalls.hpp"
#include "core/log.hpp"
#include "crashguard/crash_guard.hpp"
#include "editor/keyboard_hook.hpp"
#include "editor/show_editor.hpp"
#include "transport/audio_thread.hpp"

namespace ostrevane {
namespace {

void wakeAudioThread(InstanceIpc& ipc) {
    if (!ipc.requestWord) return;
    // Only the step from 0 needs a wake: a word that is already non-zero ends a futex wait at
    // once.
    const std::uint32_t old = std::atomic_ref<std::uint32_t>(*ipc.requestWord).exchange(1);
    if (old == 0 && linuxSyscallsAvailable()) sysFutexWake(ipc.requestWord, 1);
}

}  // namespace

bool startAudioThread(InstanceRuntime& runtime, SpareAudioThread& spare) {
    try {
        runtime.audioThread = spare.start(runtime);
        return true;
    } catch (const std::system_error&) {
        runtime.running = false;
        return false;
    }
}

void idleInstance(InstanceRuntime& instance) {
    HostedPlugin* plugin = instance.plugin.get();
    if (!plugin) return;
    plugin->idle();
    plugin->refreshLatencyOnIdle();
}

InstanceRuntime::~InstanceRuntime() {
    // Cleared before the wake, so that the woken thread finds it false and returns; otherwise the
    // join below could wait forever.
    running = false;
    wakeAudioThread(ipc);
    if (audioThread.joinable()) audioThread.join();

    if (loaded && !faulted) {
        // A plug-in that crashes while closing must not take the bridge and
        // every other instance with it; its library then stays loaded.
        LoadFault fault;
        const bool closed = guardedCall(fault, [&] {
            hideEditor(*plugin);
            plugin->unload();
        });
        if (!closed) logLine("UNLOAD id=" + std::to_string(id) + " FAULTED " + describeFault(fault));
    }

    // Needs the block's address, which closeInstanceIpc sets to null.
    unregisterInstanceEditors(ipc.shared);
    plugin.reset();
    closeInstanceIpc(ipc);
}

}  // namespace ostrevane
