// One loaded plug-in instance and the table of them. The command thread owns
// the table and creates and destroys every record; the instance's audio
// thread reads `running`, `faulted` and `plugin` and may set `faulted` and
// clear `running` after a crash.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

#include "hosted/hosted_plugin.hpp"
#include "transport/instance_ipc.hpp"
#include "transport/spare_audio_thread.hpp"

namespace ostrevane {

struct InstanceRuntime {
    InstanceRuntime() = default;
    InstanceRuntime(const InstanceRuntime&) = delete;
    InstanceRuntime& operator=(const InstanceRuntime&) = delete;
    // The teardown: stops the audio thread, shuts a healthy plug-in down,
    // releases the shared objects.
    ~InstanceRuntime();

    std::uint32_t id = 0;
    std::wstring path;  // may carry a TAB and a plug-in id
    std::uint32_t sampleRate = 44100;
    std::uint32_t maxBlock = 2048;
    InstanceIpc ipc;
    std::unique_ptr<HostedPlugin> plugin;  // set whenever `loaded` is
    std::thread audioThread;
    std::atomic<bool> running{false};
    // A plug-in call crashed (load, block or LOADSTATE): no more blocks, idle
    // calls or shutdown calls.
    std::atomic<bool> faulted{false};
    bool loaded = false;
};

using InstanceTable = std::unordered_map<unsigned, std::unique_ptr<InstanceRuntime>>;

// Command thread. The 16 ms tick of an instance that has not faulted: the
// plug-in's idle work and, where its kind publishes it so, its latency.
void idleInstance(InstanceRuntime& instance);

// Command thread. Starts the audio thread of an instance whose `running` is
// set, on the spare if one waits; false, with `running` cleared, when the
// system refuses another thread (the instance then stays loaded but does not
// run).
bool startAudioThread(InstanceRuntime& runtime, SpareAudioThread& spare);

}  // namespace ostrevane
