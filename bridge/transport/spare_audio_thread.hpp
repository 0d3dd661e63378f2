// An audio thread started before the LOAD that needs it. Under Wine a new
// thread runs its first instruction only after every DLL of the process has
// seen it attach (user32, imm32, ole32 and the rest: milliseconds once the
// process has windows), and a LOAD is not done until its audio thread runs.
// The spare has been through that while the bridge waited for commands.
// Command thread only.
#pragma once

#include <memory>
#include <thread>

namespace ostrevane {

struct InstanceRuntime;

class SpareAudioThread {
public:
    SpareAudioThread() = default;
    SpareAudioThread(const SpareAudioThread&) = delete;
    SpareAudioThread& operator=(const SpareAudioThread&) = delete;
    // A spare nobody took ends without running anything.
    ~SpareAudioThread();

    // The audio thread of `runtime`, already running: the spare when one
    // waits, else a new thread. Throws std::system_error when the system
    // refuses a thread.
    std::thread start(InstanceRuntime& runtime);
    // Starts a spare when none waits; without one, the next start() makes its
    // thread itself.
    void prepare() noexcept;
    // Waits at most `milliseconds` until the spare runs; at start-up, so that
    // its attaching is not done while the first LOAD is.
    void awaitRunning(unsigned milliseconds) const noexcept;

private:
    struct Handoff;

    void release() noexcept;

    std::shared_ptr<Handoff> handoff_;
    std::thread spare_;
};

}  // namespace ostrevane
