#include "interruption.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ostrevane::cli {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kRescanMilliseconds = 20;

std::atomic<int> firstSignal{0};
std::atomic<bool> keepChildren{false};
std::atomic<int> wakeWrite{-1};
struct sigaction previous[3];

extern "C" void onSignal(int signal) {
    const int savedErrno = errno;
    int none = 0;
    firstSignal.compare_exchange_strong(none, signal);
    const int fd = wakeWrite.load();
    const char byte = 's';
    if (fd >= 0) [[maybe_unused]] auto ignored = ::write(fd, &byte, 1);  // a full pipe already has a wake-up
    errno = savedErrno;
}

// Ends, by pid, every process whose parent is this one: Wine's loader and
// the bridge, started by the host library for this command.
void stopChildren() {
    const std::string parent = std::to_string(::getpid());
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        // "pid (comm) state ppid ...": comm may hold blanks and parentheses.
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::string state, ppid;
        std::istringstream fields(text.substr(close + 1));
        fields >> state >> ppid;
        if (ppid == parent) ::kill(static_cast<pid_t>(std::stol(name)), SIGKILL);
    }
}

const char* signalName(int signal) {
    switch (signal) {
    case SIGINT: return "SIGINT (Ctrl-C)";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

}  // namespace

InterruptionWatch::InterruptionWatch() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;  // without it, signals only set the flag
    wakeRead_ = fds[0];
    wakeWrite.store(fds[1]);
    // The reading end blocks; only the signal handler's end must never block.
    ::fcntl(wakeRead_, F_SETFL, 0);
    watcher_ = std::thread([this] { watch(); });
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &action, &previous[i]);
}

InterruptionWatch::~InterruptionWatch() {
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
    const int fd = wakeWrite.exchange(-1);
    if (fd >= 0) ::close(fd);  // the watcher reads end of file and leaves
    if (watcher_.joinable()) watcher_.join();
    if (wakeRead_ >= 0) ::close(wakeRead_);
}

void InterruptionWatch::watch() {
    for (;;) {
        // After a signal, look again every few milliseconds: a child may be
        // started just after it (the bridge, once Wine's prefix is ready).
        pollfd wake{wakeRead_, POLLIN, 0};
        const int ready = ::poll(&wake, 1, interruptingSignal() ? kRescanMilliseconds : -1);
        if (ready < 0 && errno != EINTR) return;
        if (ready > 0) {
            char byte;
            if (::read(wakeRead_, &byte, 1) <= 0) return;  // end of file: the watch is over
        }
        if (interruptingSignal() && !keepChildren.load()) stopChildren();
    }
}

int interruptingSignal() noexcept { return firstSignal.load(); }

Interrupted::Interrupted(int signal, const std::string& outcome)
    : CliError(std::string("interrupted by ") + signalName(signal) + "; " + outcome,
               static_cast<ExitCode>(signalExitCode(signal))) {}

int signalExitCode(int signal) noexcept { return 128 + signal; }

void throwIfInterrupted(const std::string& outcome) {
    if (int signal = interruptingSignal()) throw Interrupted(signal, outcome);
}

KeepChildrenOnInterrupt::KeepChildrenOnInterrupt() { keepChildren.store(true); }
KeepChildrenOnInterrupt::~KeepChildrenOnInterrupt() { keepChildren.store(false); }

}  // namespace ostrevane::cli
