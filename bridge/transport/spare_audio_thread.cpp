#include "transport/spare_audio_thread.hpp"

#include <windows.h>

#include <atomic>
#include <system_error>

#include "core/unique_handle.hpp"
#include "transport/audio_thread.hpp"
#include "transport/cycle_clock.hpp"

namespace ostrevane {

// Shared by the command thread and the spare: the spare's sign that it runs,
// the instance to serve (null: end), then the event that says it is set.
struct SpareAudioThread::Handoff {
    UniqueHandle running{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle go{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    std::atomic<InstanceRuntime*> runtime{nullptr};
};

SpareAudioThread::~SpareAudioThread() { release(); }

std::thread SpareAudioThread::start(InstanceRuntime& runtime) {
    if (!spare_.joinable()) return std::thread(runAudioThread, std::ref(runtime));
    handoff_->runtime.store(&runtime);
    SetEvent(handoff_->go.get());
    handoff_.reset();
    return std::move(spare_);
}

void SpareAudioThread::prepare() noexcept {
    if (spare_.joinable()) return;
    try {
        auto handoff = std::make_shared<Handoff>();
        if (!handoff->running || !handoff->go) return;
        spare_ = std::thread([handoff] {
            cyclesPerMicrosecond();  // measured once, here rather than in a LOAD
            SetEvent(handoff->running.get());
            WaitForSingleObject(handoff->go.get(), INFINITE);
            if (InstanceRuntime* runtime = handoff->runtime.load()) runAudioThread(*runtime);
        });
        handoff_ = std::move(handoff);
    } catch (...) {
        // No thread or no memory now: the next LOAD starts its own thread.
    }
}

void SpareAudioThread::awaitRunning(unsigned milliseconds) const noexcept {
    if (spare_.joinable()) WaitForSingleObject(handoff_->running.get(), milliseconds);
}

void SpareAudioThread::release() noexcept {
    if (!spare_.joinable()) return;
    SetEvent(handoff_->go.get());
    spare_.join();
    handoff_.reset();
}

}  // namespace ostrevane
