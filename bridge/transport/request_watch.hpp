// Whether the audio thread watches the request word for a while before it
// sleeps. A host that sends its blocks back to back (an export, a freewheeling
// render) writes the next request microseconds after it sees the last block
// complete. Sleeping through that gap lets this thread's CPU halt, and waking
// a halted CPU costs tens of microseconds on a virtual machine: more than a
// large block takes. A host with one block per audio period leaves gaps of a
// millisecond and more, and never pays for the watch. A watch that comes to
// nothing may have kept the host itself off this CPU (it cannot send the next
// request while a realtime thread spins on its core), so after one the thread
// sleeps at once for a while before it watches again, twice as long after
// each further one. Audio thread only.
#pragma once

#include <cstdint>

namespace ostrevane {

class RequestWatch {
public:
    RequestWatch();

    // The last block of a burst is done: the gap to the next request starts.
    void burstDone() noexcept;
    // Watches `word` while the last gap was short, for at most the watch
    // window; true once a request was taken.
    bool watch(std::uint32_t& word) noexcept;
    // The wait ended, with a request taken (by watching or after a sleep) or
    // with the wait window passed and none.
    void waitEnded(bool requested) noexcept;

private:
    std::int64_t ticksPerMicrosecond_ = 1;
    std::int64_t burstEnd_ = 0;
    bool lastGapShort_ = false;
    unsigned gapsBeforeWatching_ = 0;
    unsigned backOff_;
};

// Takes a pending request: any value other than 0 is one.
bool takeRequest(std::uint32_t& word) noexcept;

}  // namespace ostrevane
