// A program a test starts beside itself (a JACK server, a DAW), its output
// going to a log file; stopped by its pid (SIGTERM, then SIGKILL after 5 s)
// when the test is done with it. x11_support.hpp includes Xlib: include the
// LV2 headers before this one (Xlib defines Bool, a member name of the atom
// forge).
#pragma once

#include "x11_support.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace e2e {

class Child {
public:
    Child(std::vector<std::string> args, const std::filesystem::path& log) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        const bool ended = waitUntil([this] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; },
                                     std::chrono::seconds(5));
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool started() const { return pid_ > 0; }

    // Waits for the program to end by itself: its exit code, or -1 when it
    // was killed by a signal or is still running after `limit`.
    int wait(std::chrono::milliseconds limit) {
        if (pid_ <= 0) return -1;
        int status = 0;
        if (!waitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit)) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
};

}  // namespace e2e
