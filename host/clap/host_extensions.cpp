#include "host_extensions.hpp"

#include <cstdio>

namespace ostrevane::clap_wrapper {
namespace {

template <class Extension>
const Extension* extensionOf(const clap::Host* host, const char* id) noexcept {
    return host->getExtension ? static_cast<const Extension*>(host->getExtension(host, id)) : nullptr;
}

}  // namespace

bool HostExtensions::onMainThread() const noexcept {
    return threadCheck == nullptr || threadCheck->isMainThread == nullptr || threadCheck->isMainThread(host);
}

bool HostExtensions::onAudioThread() const noexcept {
    return threadCheck == nullptr || threadCheck->isAudioThread == nullptr || threadCheck->isAudioThread(host);
}

void HostExtensions::say(std::int32_t severity, const char* message) const noexcept {
    if (log != nullptr && log->log != nullptr) log->log(host, severity, message);
    else std::fprintf(stderr, "ostrevane: %s\n", message);
}

HostExtensions queryHost(const clap::Host* host) noexcept {
    HostExtensions found;
    found.host = host;
    found.threadCheck = extensionOf<clap::HostThreadCheck>(host, clap::kExtThreadCheck);
    found.timers = extensionOf<clap::HostTimerSupport>(host, clap::kExtTimerSupport);
    found.params = extensionOf<clap::HostParams>(host, clap::kExtParams);
    found.latency = extensionOf<clap::HostLatency>(host, clap::kExtLatency);
    found.gui = extensionOf<clap::HostGui>(host, clap::kExtGui);
    found.log = extensionOf<clap::HostLog>(host, clap::kExtLog);
    return found;
}

}  // namespace ostrevane::clap_wrapper
