#include <ostrevane/bridge_process.hpp>

#include <signal.h>
#include <sys/wait.h>

#include <ostrevane/errors.hpp>

#include "spawn.hpp"

namespace ostrevane {

BridgeProcess::BridgeProcess(const BridgeLaunch& launch) {
    const auto exe = launch.wine.bridgeExecutable();
    if (!std::filesystem::exists(exe))
        throw Error("The bridge " + exe.string() +
                    " does not exist; build it or point OSTREVANE_BRIDGE_DIR at its folder.");
    if (!std::filesystem::exists(launch.wine.wine64))
        throw Error("Wine's loader " + launch.wine.wine64.string() +
                    " does not exist; install the wine64 package.");
    EnvironmentList env = launch.wine.environment();
    if (!launch.tempDir.empty()) env.emplace_back("OSTREVANE_BRIDGE_TMPDIR", launch.tempDir.string());
    env.insert(env.end(), launch.environment.begin(), launch.environment.end());
    std::vector<std::string> args{exe.string()};
    args.insert(args.end(), launch.arguments.begin(), launch.arguments.end());
    pid_ = detail::spawnProcess(launch.wine.wine64, args, env, launch.inheritOutput);
}

BridgeProcess::~BridgeProcess() {
    if (!exitCode_) kill();
}

std::optional<int> BridgeProcess::exitCode() {
    if (!exitCode_) exitCode_ = detail::pollChild(pid_);
    return exitCode_;
}

std::optional<int> BridgeProcess::waitExit(std::chrono::milliseconds timeout) {
    if (!exitCode_) exitCode_ = detail::waitForChild(pid_, timeout);
    return exitCode_;
}

void BridgeProcess::kill() noexcept {
    if (exitCode_ || pid_ <= 0) return;
    ::kill(pid_, SIGKILL);  // our own child, by its pid
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exitCode_ = -SIGKILL;
}

}  // namespace ostrevane
