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

#include "crashguard/crash_guard.hpp"
#include "transport/instance_ipc.hpp"
#include "vst2/hosted_plugin.hpp"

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
    HostedPlugin plugin;
    std::thread audioThread;
    std::atomic<bool> running{false};
    // A plug-in call crashed (load, block or LOADSTATE): no more blocks, idle
    // calls or shutdown calls.
    std::atomic<bool> faulted{false};
    bool loaded = false;
};

using InstanceTable = std::unordered_map<unsigned, std::unique_ptr<InstanceRuntime>>;

// Command thread. Handles one LOAD (path in UTF-8); the outcome is in the
// table, the log and the shared block's `state`.
void loadInstance(InstanceTable& table, unsigned id, unsigned sampleRate, unsigned maxBlock,
                  const std::string& path);

// Command thread. The 16 ms tick of an instance that has not faulted: a
// foreign plug-in's idle and latency, a VST2 editor's idle calls.
void idleInstance(InstanceRuntime& instance);

// Command thread. Chooses the plug-in kind and loads it under one crash guard;
// false after a logged failure or a crash (then fault.valid is set).
bool loadPlugin(HostedPlugin& plugin, const std::wstring& path, std::uint32_t sampleRate,
                std::uint32_t maxBlock, protocol::SharedBlock* shared, LoadFault& fault);

}  // namespace ostrevane
