#include "core/host_pid.hpp"

#include <atomic>

namespace ostrevane {
namespace {

std::atomic<std::uint32_t> storedHostPid{0};

}  // namespace

void setHostPid(std::uint32_t pid) {
    storedHostPid.store(pid, std::memory_order_release);
}

std::uint32_t hostPid() {
    return storedHostPid.load(std::memory_order_acquire);
}

}  // namespace ostrevane
