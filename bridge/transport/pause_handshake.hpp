// The command thread's side of the pause handshake: keeps the audio thread out
// of the plug-in while the command thread reconfigures it. The audio thread
// sets its in-process flag before it reads the pause flag, and the command
// thread sets the pause flag before it reads the in-process flag, both with
// sequentially consistent operations, so at least one side sees the other.
#pragma once

#include <windows.h>

#include <atomic>

namespace ostrevane {

// Command thread. Held outside any crash guard, so that the pause is released
// on every path, a crash included.
template <class Flag>
class PauseHold {
public:
    static constexpr int kMaxWaits = 500;  // 1 ms each

    PauseHold(std::atomic<Flag>& pauseRequested, const std::atomic<Flag>& inProcess)
        : pauseRequested_(pauseRequested) {
        pauseRequested_.exchange(Flag(1));
        // After the last wait the operation goes on regardless: a plug-in
        // stuck in its audio routine must not hang the command loop.
        for (int i = 0; i < kMaxWaits && inProcess.load(); ++i) Sleep(1);
    }
    ~PauseHold() { pauseRequested_.store(Flag(0)); }
    PauseHold(const PauseHold&) = delete;
    PauseHold& operator=(const PauseHold&) = delete;

private:
    std::atomic<Flag>& pauseRequested_;
};

}  // namespace ostrevane
