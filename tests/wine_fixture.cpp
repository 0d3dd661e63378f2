// CTest fixture: `setup` creates the tests' Wine prefix (once), starts an
// Xvfb of the test run's own and a persistent wineserver whose desktop lives
// on that display; `cleanup` stops both.
//
// The prefix's desktop process picks its display driver once, from the
// DISPLAY of the process that starts it, and lives as long as the server: an
// X server that outlives every test keeps windows possible for all of them.
// Tests that draw on an Xvfb of their own still do (each Wine process opens
// the display of its own environment).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>

#include <ostrevane/errors.hpp>
#include <ostrevane/wine.hpp>

extern char** environ;

namespace {

// Xvfb on a display number it picks itself (-displayfd), in a session of its
// own, with no open pipe to CTest. Returns {pid, ":N"}.
std::pair<pid_t, std::string> startXvfb() {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe for Xvfb failed");
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, "Xvfb", &actions, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string number;
    while (!failed && (number.empty() || number.back() != '\n')) {
        pollfd readable{fds[0], POLLIN, 0};
        char c = 0;
        if (::poll(&readable, 1, 20000) <= 0 || ::read(fds[0], &c, 1) != 1) break;
        number += c;
    }
    ::close(fds[0]);
    if (failed || number.empty() || number.back() != '\n') {
        if (!failed) ::kill(pid, SIGKILL);
        throw std::runtime_error("Xvfb did not start (install the xvfb package)");
    }
    number.pop_back();
    return {pid, ":" + number};
}

void stopXvfb() {
    std::ifstream in(OSTREVANE_TEST_DISPLAY_FILE);
    pid_t pid = 0;
    std::string display;
    if (in >> pid >> display && pid > 0) ::kill(pid, SIGTERM);  // the one this fixture started
    std::remove(OSTREVANE_TEST_DISPLAY_FILE);
}

}  // namespace

int main(int argc, char** argv) {
    ostrevane::WineSetup wine;
    wine.prefix = OSTREVANE_TEST_WINEPREFIX;
    wine.bridgeDir = OSTREVANE_TEST_BRIDGE_DIR;
    try {
        if (argc == 2 && std::strcmp(argv[1], "setup") == 0) {
            stopXvfb();  // one left by a run that was interrupted
            const auto [pid, display] = startXvfb();
            std::ofstream(OSTREVANE_TEST_DISPLAY_FILE) << pid << " " << display << "\n";
            ::setenv("DISPLAY", display.c_str(), 1);
            ostrevane::ensureWinePrefix(wine);
            ostrevane::startPersistentWineServer(wine);
            ostrevane::runWineProgram(wine, {"rundll32", "user32.dll,GetDesktopWindow"}, std::chrono::seconds(60));
            // A crash outside the bridge's guards must end the process under
            // test, not leave it waiting for a debugger that nobody attaches.
            ostrevane::runWineProgram(
                wine, {"reg", "delete", "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug", "/v", "Debugger", "/f"},
                std::chrono::seconds(60));
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "cleanup") == 0) {
            ostrevane::stopWineServer(wine);
            stopXvfb();
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: %s setup|cleanup\n", argv[0]);
    return 2;
}
