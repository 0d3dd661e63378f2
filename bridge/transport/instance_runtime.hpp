// One loaded instance and the table the command loop keeps them in. Erasing an
// entry tears the instance down. Command thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "transport/instance_ipc.hpp"

namespace ostrevane {

struct InstanceRuntime {
    std::uint32_t id = 0;
    std::wstring path;  // UTF-16 form of the LOAD path
    std::uint32_t sampleRate = 0;
    std::uint32_t maxBlock = 0;
    InstanceIpc ipc;
    bool faulted = false;  // a plug-in call crashed: no idle ticks any more

    InstanceRuntime() = default;
    InstanceRuntime(const InstanceRuntime&) = delete;
    InstanceRuntime& operator=(const InstanceRuntime&) = delete;
    ~InstanceRuntime() { closeInstanceIpc(ipc); }
};

using InstanceTable = std::unordered_map<unsigned, std::unique_ptr<InstanceRuntime>>;

// LOAD: replaces any instance with this id. Leaves no entry when the shared
// objects cannot be opened; otherwise the entry stays with its `state`.
void loadInstance(InstanceTable& table, unsigned id, unsigned sampleRate, unsigned maxBlock, const std::string& path);

// The 16 ms main-thread tick of a healthy instance (editor timers, latency).
void idleInstance(InstanceRuntime& instance);

}  // namespace ostrevane
