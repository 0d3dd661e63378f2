#include "spawn.hpp"

#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <thread>

#include <ostrevane/errors.hpp>

extern char** environ;

namespace ostrevane::detail {

namespace {

constexpr auto kP_PIDFD = static_cast<idtype_t>(3);  // waitid on a pidfd (Linux 5.4)
// Without pidfds (kernels before 5.3) children are checked this often.
constexpr int kFallbackPollMs = 10;

std::vector<std::string> mergedEnvironment(const EnvironmentList& extra) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : extra) vars[name] = value;
    std::vector<std::string> out;
    for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
    return out;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// The child starts with default signal handling and nothing blocked, whatever
// the DAW (or the thread that first used the library) had set.
void resetSignals(posix_spawnattr_t& attr) {
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

std::shared_ptr<ChildRecord> startChild(SpawnRequest& request) {
    std::vector<std::string> envp = mergedEnvironment(request.environment);
    auto argvPtrs = pointers(request.arguments);
    auto envPtrs = pointers(envp);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!request.inheritOutput) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // The DAW's own descriptors (audio devices, sockets, files opened without
    // close-on-exec) must not live on in wine64 and the wineserver.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    resetSignals(attr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, request.program.c_str(), &actions, &attr, argvPtrs.data(), envPtrs.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw Error("Cannot start " + request.program.string() + " (" + std::strerror(rc) +
                    "); check that it is installed and executable.");
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));  // close-on-exec by design
    return std::make_shared<ChildRecord>(pid, pidfd);
}

int decodeStatus(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED) return info.si_status;
    return -info.si_status;  // killed or dumped
}

// The thread that starts every child and watches them until they end. It is
// never stopped: it must outlive every child, and the process's exit ends it.
class Supervisor {
public:
    static Supervisor& instance() {
        static Supervisor* supervisor = new Supervisor;  // never destroyed, see above
        return *supervisor;
    }

    std::shared_ptr<ChildRecord> spawn(SpawnRequest request) {
        Job job{std::move(request), {}};
        auto result = job.result.get_future();
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(&job);
        }
        signal();
        return result.get();
    }

private:
    struct Job {
        SpawnRequest request;
        std::promise<std::shared_ptr<ChildRecord>> result;
    };

    Supervisor() : eventFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        if (eventFd_ < 0) throw Error(std::string("Cannot create an eventfd (") + std::strerror(errno) + ").");
        // The thread takes no signal meant for the DAW.
        sigset_t all, previous;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &previous);
        std::thread([this] { run(); }).detach();
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

    void signal() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(eventFd_, &one, sizeof one);
    }

    void startQueued() {
        std::deque<Job*> jobs;
        {
            std::lock_guard lock(mutex_);
            jobs.swap(jobs_);
        }
        for (Job* job : jobs) {
            try {
                auto child = startChild(job->request);
                children_.push_back(child);
                job->result.set_value(std::move(child));
            } catch (...) {
                job->result.set_exception(std::current_exception());
            }
        }
    }

    void run() {
        std::vector<pollfd> fds;
        for (;;) {
            startQueued();
            std::erase_if(children_, [](const auto& child) { return child->poll(); });
            fds.assign(1, pollfd{eventFd_, POLLIN, 0});
            bool fallback = false;
            for (const auto& child : children_) {
                if (child->pidfd() >= 0) fds.push_back(pollfd{child->pidfd(), POLLIN, 0});
                else fallback = true;
            }
            ::poll(fds.data(), fds.size(), fallback ? kFallbackPollMs : -1);
            std::uint64_t count;
            [[maybe_unused]] const auto drained = ::read(eventFd_, &count, sizeof count);
        }
    }

    const int eventFd_;
    std::mutex mutex_;
    std::deque<Job*> jobs_;
    std::vector<std::shared_ptr<ChildRecord>> children_;  // the thread's own
};

}  // namespace

ChildRecord::~ChildRecord() {
    if (pidfd_ >= 0) ::close(pidfd_);
}

std::optional<int> ChildRecord::exitCode() const {
    std::lock_guard lock(mutex_);
    if (!exited()) return std::nullopt;
    return code_;
}

std::optional<int> ChildRecord::waitExit(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!ended_.wait_for(lock, timeout, [this] { return exited(); })) return std::nullopt;
    return code_;
}

bool ChildRecord::sendSignal(int signal) noexcept {
    if (exited()) return false;
    // The pidfd names this process for good; a bare pid may have been reused.
    if (pidfd_ >= 0) return ::syscall(SYS_pidfd_send_signal, pidfd_, signal, nullptr, 0) == 0;
    return ::kill(pid_, signal) == 0;
}

void ChildRecord::kill() noexcept {
    if (sendSignal(SIGKILL)) waitExit(std::chrono::seconds(10));
}

void ChildRecord::terminate(std::chrono::milliseconds grace) noexcept {
    if (sendSignal(SIGTERM) && waitExit(grace)) return;
    kill();
}

bool ChildRecord::poll() {
    if (exited()) return true;
    siginfo_t info{};
    const int rc = pidfd_ >= 0 ? ::waitid(kP_PIDFD, static_cast<id_t>(pidfd_), &info, WEXITED | WNOHANG)
                               : ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG);
    if (rc == 0) {
        if (info.si_pid == 0) return false;  // still running
        markExited(decodeStatus(info));
        return true;
    }
    // ECHILD: not ours to wait for any more, so it has ended and someone
    // else (or an ignored SIGCHLD) took its status.
    if (errno == ECHILD) {
        markExited(kExitStatusUnknown);
        return true;
    }
    return false;
}

void ChildRecord::markExited(int code) {
    std::lock_guard lock(mutex_);
    code_ = code;
    exited_.store(true, std::memory_order_release);
    for (std::uint32_t* word : wakeWords_) {
        std::atomic_ref<std::uint32_t>(*word).fetch_add(1);
        ::syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);  // shared, not _PRIVATE
    }
    ended_.notify_all();
}

void ChildRecord::addWakeWord(std::uint32_t* word) {
    std::lock_guard lock(mutex_);
    wakeWords_.push_back(word);
}

void ChildRecord::removeWakeWord(std::uint32_t* word) {
    std::lock_guard lock(mutex_);
    std::erase(wakeWords_, word);
}

std::shared_ptr<ChildRecord> spawnChild(SpawnRequest request) {
    return Supervisor::instance().spawn(std::move(request));
}

}  // namespace ostrevane::detail
