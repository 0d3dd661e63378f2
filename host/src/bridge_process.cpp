/*
 * Starts the bridge executable under Wine's loader and passes questions about the running child on
 * to the spawned child object. The constructor checks that both files exist, puts together
 * arguments and environment, and spawns; the other methods forward to child_.
 */
#include <ostrevane/bridge_process.hpp>

#include <ostrevane/errors.hpp>

#include "spawn.hpp"

namespace ostrevane {

// exitCode() and waitExit() hand the child's codes on unconverted, so callers comparing with the
// public constant rely on the two being equal.
static_assert(BridgeProcess::kExitStatusUnknown == detail::kExitStatusUnknown);

BridgeProcess::BridgeProcess(const BridgeLaunch& launch) {
    const auto exe = launch.wine.bridgeExecutable();
    if (!std::filesystem::exists(exe))
        throw Error("The bridge " + exe.string() +
                    " does not exist; build it or point OSTREVANE_BRIDGE_DIR at its folder.");
    if (!std::filesystem::exists(launch.wine.wine64))
        throw Error("Wine's loader " + launch.wine.wine64.string() +
                    " does not exist; install the wine64 package.");
    // The first argument is the loader's own path, as a program expects of its argument zero; the
    // second is the executable the loader is to run.
    detail::SpawnRequest request{launch.wine.wine64, {launch.wine.wine64.string(), exe.string()},
                                 launch.wine.environment(), launch.inheritOutput};
    if (!launch.tempDir.empty()) request.environment.emplace_back("OSTREVANE_BRIDGE_TMPDIR", launch.tempDir.string());
    request.environment.insert(request.environment.end(), launch.environment.begin(), launch.environment.end());
    // Appended after the executable, so they reach the bridge as its own arguments and not the
    // loader.
    request.arguments.insert(request.arguments.end(), launch.arguments.begin(), launch.arguments.end());
    child_ = detail::spawnChild(std::move(request));
}

// Ends a child that still runs, so an owner that wants it to leave by itself must wait first, as
// Bridge does through shutdown().
BridgeProcess::~BridgeProcess() { kill(); }

pid_t BridgeProcess::pid() const noexcept { return child_->pid(); }
bool BridgeProcess::exited() const noexcept { return child_->exited(); }
std::optional<int> BridgeProcess::exitCode() const { return child_->exitCode(); }

std::optional<int> BridgeProcess::waitExit(std::chrono::milliseconds timeout) { return child_->waitExit(timeout); }

void BridgeProcess::kill() noexcept { child_->kill(); }

void BridgeProcess::addWakeWord(std::uint32_t* word) { child_->addWakeWord(word); }
void BridgeProcess::removeWakeWord(std::uint32_t* word) { child_->removeWakeWord(word); }

}  // namespace ostrevane
