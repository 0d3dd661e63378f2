// The command thread's side of the pause handshake that keeps the audio thread
// out of a plug-in while the command thread reconfigures it. The audio thread
// stores 1 into its in-process flag with an exchange and only then reads the
// pause flag; this side does the mirror image. Both exchanges are sequentially
// consistent, so at least one side sees the other and they never both proceed.
#pragma once

#include <atomic>
#include <cstdint>

namespace ostrevane {

class HostedPlugin;

// Command thread. Requests the pause, then polls inProcess up to 500 times,
// sleeping 1 ms after each poll that finds the audio thread inside; after that
// it proceeds regardless. The destructor releases the pause unless keep() was
// called.
class AudioPause {
public:
    explicit AudioPause(HostedPlugin& plugin) noexcept;
    ~AudioPause();
    AudioPause(const AudioPause&) = delete;
    AudioPause& operator=(const AudioPause&) = delete;

    // false when the audio thread was still inside after the last poll.
    bool audioThreadLeft() const noexcept { return left_; }

    // Leaves the pause in force after the destructor: for a plug-in that has
    // just crashed, which no later block may enter before its instance is
    // marked faulted and its audio thread stopped.
    void keep() noexcept { kept_ = true; }

private:
    std::atomic<std::uint8_t>& pauseRequested_;
    bool left_ = false;
    bool kept_ = false;
};

}  // namespace ostrevane
