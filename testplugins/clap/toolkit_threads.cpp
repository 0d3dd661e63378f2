// Written the way GUI toolkits drive the host: host calls from init and from
// a thread of the plug-in's own, request_callback from the audio thread on
// every block, timer support offered but no timer ever registered, and log
// messages of several severities in init ("toolkit info" must be dropped,
// "toolkit error" logged).
// Outputs (main port of 8 channels):
//   0 on_main_thread calls that ran on the main thread   1 those that did not
//   2 register_timer from the own thread (1 = accepted)  3 is_main_thread there
//   4 is_audio_thread in process                         5 is_audio_thread on the own thread
//   6 the own thread has finished                        7 is_main_thread in init
#include "fixture.hpp"

#include <windows.h>

#include <atomic>

using namespace fixture;

namespace {

class ToolkitThreads final : public Base {
public:
    ToolkitThreads(const Host* host, const PluginDescriptor* descriptor) : Base(host, descriptor) {
        inputs.clear();
        outputs = {PortSpec{8, kAudioPortIsMain, "Main"}};
        offerTimerSupport = true;
    }

    ~ToolkitThreads() override {
        if (thread_) {
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
        }
    }

    bool init() override {
        threadCheck_ = hostExtension<HostThreadCheck>(kExtThreadCheck);
        const auto* log = hostExtension<HostLog>(kExtLog);
        if (!threadCheck_ || !log) return false;
        log->log(host, kLogInfo, "toolkit info");
        log->log(host, kLogDebug, "toolkit debug");
        log->log(host, kLogError, "toolkit error");
        log->log(host, kLogError, nullptr);
        mainInInit_ = threadCheck_->isMainThread(host) ? 1 : 0;
        thread_ = CreateThread(nullptr, 0, &ownThread, this, 0, nullptr);
        return thread_ != nullptr;
    }

    void onMainThread() override { ++(threadCheck_->isMainThread(host) ? onMain_ : offMain_); }

    std::int32_t process(const Process& process) override {
        audioInProcess_ = threadCheck_->isAudioThread(host) ? 1 : 0;
        host->requestCallback(host);
        const float values[8] = {static_cast<float>(onMain_.load()),   static_cast<float>(offMain_.load()),
                                 static_cast<float>(timerFromThread_), static_cast<float>(mainOnThread_),
                                 static_cast<float>(audioInProcess_),  static_cast<float>(audioOnThread_),
                                 static_cast<float>(threadDone_.load()), static_cast<float>(mainInInit_)};
        for (int c = 0; c < 8; ++c) fill(process.audioOutputs[0].data32[c], process.framesCount, values[c]);
        return kProcessContinue;
    }

private:
    static DWORD WINAPI ownThread(void* context) {
        auto& self = *static_cast<ToolkitThreads*>(context);
        const Host* host = self.host;
        const auto* timers = self.hostExtension<HostTimerSupport>(kExtTimerSupport);
        Id timer = kInvalidId;
        self.timerFromThread_ = timers && timers->registerTimer(host, 5, &timer) ? 1 : 0;
        self.mainOnThread_ = self.threadCheck_->isMainThread(host) ? 1 : 0;
        self.audioOnThread_ = self.threadCheck_->isAudioThread(host) ? 1 : 0;
        if (const auto* gui = self.hostExtension<HostGui>(kExtGui)) gui->requestResize(host, 640, 480);
        if (const auto* latency = self.hostExtension<HostLatency>(kExtLatency)) latency->changed(host);
        host->requestCallback(host);
        self.threadDone_.store(1);
        return 0;
    }

    const HostThreadCheck* threadCheck_ = nullptr;
    HANDLE thread_ = nullptr;
    std::atomic<int> onMain_{0};
    std::atomic<int> offMain_{0};
    int timerFromThread_ = -1;
    int mainOnThread_ = -1;
    int audioOnThread_ = -1;
    int audioInProcess_ = -1;
    int mainInInit_ = -1;
    std::atomic<int> threadDone_{0};
};

const PluginDescriptor kDescriptor =
    descriptor("ostrevane.fixture.toolkit-threads", "Toolkit Threads", kInstrumentFeatures);

}  // namespace

const PluginDescriptor* const fixture::kDescriptors[] = {&kDescriptor};
const std::uint32_t fixture::kDescriptorCount = 1;
Base* fixture::create(const Host* host, const PluginDescriptor* d) { return new ToolkitThreads(host, d); }
