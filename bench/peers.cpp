/*
 * Sets up what the benchmark runs against: the options that start a bridge or a native peer
 * through the same library, and a Wine prefix with its own server. WineEnvironment prepares the
 * prefix, starts the server as a child and stops it in the destructor.
 */
#include "peers.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace bench {

namespace {

std::optional<pid_t> spawnForegroundServer(const ostrevane::WineSetup& wine) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const auto& [name, value] : wine.environment()) env.push_back(name + "=" + value);
    std::vector<char*> envp;
    // Taken only once env is complete: adding a string later could move the others and leave these
    // pointers dangling.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = wine.wineserver().string(), foreground = "-f", persistent = "-p";
    char* argv[] = {program.data(), foreground.data(), persistent.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return std::nullopt;
    // A second server for the same prefix gives up at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    // A child that has already exited found another server in charge; this call also reaps it, and
    // the empty result means there is no server pid to measure.
    if (::waitpid(pid, &status, WNOHANG) == pid) return std::nullopt;
    return pid;
}

}  // namespace

const char* peerName(PeerKind kind) {
    switch (kind) {
        case PeerKind::bridge: return "bridge";
        case PeerKind::native: return "native";
        case PeerKind::nativeWithGsBase: return "native with GS base";
    }
    return "?";
}

ostrevane::WineSetup BenchPaths::wine() const {
    ostrevane::WineSetup w;
    w.prefix = winePrefix;
    w.bridgeDir = windowsBin;
    return w;
}

ostrevane::BridgeOptions peerOptions(PeerKind kind, const BenchPaths& paths) {
    ostrevane::BridgeOptions o;
    o.wine = paths.wine();
    // The library starts `<wine64> <bridge.exe> <arguments>`; the native peer
    // takes wine64's place and ignores the executable.
    if (kind != PeerKind::bridge) o.wine.wine64 = paths.nativePeer;
    if (kind == PeerKind::nativeWithGsBase) o.environment.push_back({"OSTREVANE_BENCH_THREAD_GS_BASE", "1"});
    return o;
}

WineEnvironment::WineEnvironment(const ostrevane::WineSetup& wine) : wine_(wine) {
    ostrevane::ensureWinePrefix(wine_);
    serverPid_ = spawnForegroundServer(wine_);
}

WineEnvironment::~WineEnvironment() {
    // Must come before the wait: -p keeps the server running without clients, so waitpid would
    // otherwise block.
    ostrevane::stopWineServer(wine_);
    if (serverPid_) {
        int status = 0;
        ::waitpid(*serverPid_, &status, 0);
    }
}

}  // namespace bench
