#include "probe_display.hpp"

#include <X11/Xlib.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include <ostrevane/errors.hpp>

#include "spawn.hpp"

namespace ostrevane::detail {
namespace fs = std::filesystem;
namespace {

using namespace std::chrono_literals;

constexpr int kFirstDisplay = 99;
constexpr int kDisplaysTried = 100;
constexpr auto kStartLimit = 10s;
constexpr auto kStopLimit = 2s;

// The pid an X server wrote into the lock file of its display number, or -1.
long lockOwner(int number) {
    std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
    long pid = -1;
    lock >> pid;
    return pid;
}

// A lock whose server is gone (killed outright, or the machine went down)
// does not hold its number: the next X server takes it over, lock and socket.
bool displayTaken(int number) {
    std::error_code ec;
    if (fs::exists("/tmp/.X" + std::to_string(number) + "-lock", ec)) {
        const long owner = lockOwner(number);
        return owner <= 0 || ::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH;
    }
    return fs::exists("/tmp/.X11-unix/X" + std::to_string(number), ec);
}

// True once our server holds the number and takes connections; false when it
// ended first (another server took the number between look and start).
bool serverReady(int number, ChildRecord& server) {
    const std::string name = ":" + std::to_string(number);
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline && !server.exited()) {
        if (lockOwner(number) == server.pid()) {
            if (Display* display = XOpenDisplay(name.c_str())) {
                XCloseDisplay(display);
                return true;
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// An Xvfb of the library's own on the first free display number, for the
// rest of the process. name() is empty when none could be started.
class PrivateXServer {
public:
    PrivateXServer() {
        const auto program = programOnPath("Xvfb");
        if (!program) return;
        for (int number = kFirstDisplay; number < kFirstDisplay + kDisplaysTried; ++number) {
            if (displayTaken(number)) continue;
            const std::string name = ":" + std::to_string(number);
            SpawnRequest request;
            request.program = *program;
            // -noreset: the server stays usable when the last bridge leaves.
            request.arguments = {"Xvfb", name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"};
            std::shared_ptr<ChildRecord> server;
            try {
                server = spawnChild(std::move(request));
            } catch (const Error&) {
                return;  // no display, as without Xvfb: not a reason to fail the probe
            }
            if (serverReady(number, *server)) {
                server_ = std::move(server);
                name_ = name;
                return;
            }
            server->terminate(kStopLimit);
        }
    }
    ~PrivateXServer() {
        // Not SIGKILL: the server removes its lock and socket only when it
        // is asked to end.
        if (server_) server_->terminate(kStopLimit);
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const std::string& name() const { return name_; }

private:
    std::shared_ptr<ChildRecord> server_;
    std::string name_;
};

// A DISPLAY entry of the probe's environment is the caller's choice, even an
// empty one (no display wanted); without one the bridge inherits ours.
std::optional<std::string> chosenDisplay(const EnvironmentList& environment) {
    for (auto entry = environment.rbegin(); entry != environment.rend(); ++entry) {
        if (entry->first == "DISPLAY") return entry->second;
    }
    const char* own = std::getenv("DISPLAY");
    if (own != nullptr && *own != '\0') return std::string(own);
    return std::nullopt;
}

}  // namespace

ProbeDisplay displayForProbe(const EnvironmentList& environment) {
    if (const auto chosen = chosenDisplay(environment)) return {!chosen->empty(), {}};
    static const PrivateXServer server;  // started once, by the first probe that needs it
    if (server.name().empty()) return {false, {}};
    return {true, server.name()};
}

}  // namespace ostrevane::detail
