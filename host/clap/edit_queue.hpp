// Parameter moves the plug-in made itself (in its editor), on their way from
// the main thread, which learns of them, to the host, which hears of them in
// process() or flush(). One producer, one consumer; no lock, no allocation.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ostrevane::clap_wrapper {

struct ParameterEdit {
    std::uint32_t id = 0;
    double value = 0.0;
};

class EditQueue {
public:
    // False when full: the move is dropped, and the next one carries the value.
    bool push(const ParameterEdit& edit) noexcept {
        const std::size_t write = write_.load(std::memory_order_relaxed);
        if (write - read_.load(std::memory_order_acquire) == kCapacity) return false;
        edits_[write % kCapacity] = edit;
        write_.store(write + 1, std::memory_order_release);
        return true;
    }
    bool pop(ParameterEdit& edit) noexcept {
        const std::size_t read = read_.load(std::memory_order_relaxed);
        if (read == write_.load(std::memory_order_acquire)) return false;
        edit = edits_[read % kCapacity];
        read_.store(read + 1, std::memory_order_release);
        return true;
    }

private:
    static constexpr std::size_t kCapacity = 256;
    std::array<ParameterEdit, kCapacity> edits_{};
    std::atomic<std::size_t> write_{0};
    std::atomic<std::size_t> read_{0};
};

}  // namespace ostrevane::clap_wrapper
