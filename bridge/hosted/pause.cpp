/*
 * Keeps the audio thread out of the plug-in for the object's lifetime, or longer after keep(),
 * once that thread has been seen outside.
 */
#include "hosted/pause.hpp"

#include "hosted/hosted_plugin.hpp"

#include <windows.h>

namespace ostrevane {

namespace {
constexpr int kMaxPolls = 500;
}

AudioPause::AudioPause(HostedPlugin& plugin) noexcept : pauseRequested_(plugin.pauseRequested) {
    pauseRequested_.exchange(1, std::memory_order_seq_cst);
    for (int poll = 0; poll < kMaxPolls; ++poll) {
        if (plugin.inProcess.load(std::memory_order_seq_cst) == 0) {
            // Set only here, so running out of polls leaves it false.
            left_ = true;
            return;
        }
        Sleep(1);
    }
}

AudioPause::~AudioPause() {
    if (!kept_) pauseRequested_.store(0, std::memory_order_seq_cst);
}

}  // namespace ostrevane
