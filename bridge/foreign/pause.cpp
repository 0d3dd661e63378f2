/*
 * Raises the pause flag, then waits a bounded time for the audio thread to leave the plug-in; the
 * destructor lowers the flag again unless kept_ is set.
 */
#include "foreign/pause.hpp"

#include "foreign/foreign_plugin.hpp"

#include <windows.h>

namespace ostrevane {

namespace {
constexpr int kMaxPolls = 500;
}

AudioPause::AudioPause(std::atomic<std::uint8_t>& pauseRequested,
                       const std::atomic<std::uint8_t>& inProcess) noexcept
    : pauseRequested_(pauseRequested) {
    // Raised before inProcess is read; the other way round, the audio thread could enter unseen
    // between the two steps.
    pauseRequested_.exchange(1, std::memory_order_seq_cst);
    for (int poll = 0; poll < kMaxPolls; ++poll) {
        if (inProcess.load(std::memory_order_seq_cst) == 0) {
            left_ = true;
            return;
        }
        Sleep(1);
    }
}

AudioPause::AudioPause(ForeignPlugin& plugin) noexcept : AudioPause(plugin.pauseRequested, plugin.inProcess) {}

AudioPause::~AudioPause() {
    if (!kept_) pauseRequested_.store(0, std::memory_order_seq_cst);
}

}  // namespace ostrevane
