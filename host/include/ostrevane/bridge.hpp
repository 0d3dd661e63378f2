// One bridge process serving one host: the command channel, a private
// temporary directory, the wine64 child and its log. Instances (instance.hpp)
// are made through it and must be destroyed before it.
//
// Thread: the DAW's command thread. Block processing of instances does not
// touch the Bridge.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <ostrevane/bridge_log.hpp>
#include <ostrevane/bridge_process.hpp>
#include <ostrevane/channel.hpp>
#include <ostrevane/temp_directory.hpp>
#include <ostrevane/wine.hpp>

namespace ostrevane {

class Instance;
struct InstanceConfig;

struct BridgeOptions {
    WineSetup wine = WineSetup::fromEnvironment();
    EnvironmentList environment;  // e.g. {"OSTREVANE_VST2_TRACE", "1"}
    std::int32_t hostId = 0;      // 0: a number unique within this process
    // The pid the bridge watches and names its objects after; ours by default.
    std::optional<pid_t> hostPid;
    // How long the constructor waits for the bridge to attach to its channel.
    std::chrono::milliseconds attachTimeout = std::chrono::seconds(30);
    bool inheritOutput = false;
};

class Bridge {
public:
    // Starts the bridge and waits until it has attached to the channel.
    // Throws Error when it exits first, TimeoutError when it never attaches.
    explicit Bridge(BridgeOptions options = {});
    // Sets hostClosed, waits briefly for the exit and kills the child only if
    // it is still there; removes the channel file and the temporary directory.
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Loads a plug-in; throws Error with the bridge's reason when it fails.
    std::unique_ptr<Instance> load(const InstanceConfig& config);

    // One command; the line ending is added. Throws Error for a line that holds
    // a line break.
    void send(std::string_view line);
    CommandChannel& channel() noexcept { return channel_; }
    const BridgeLog& log() const noexcept { return log_; }

    pid_t hostPid() const noexcept { return hostPid_; }
    std::int32_t hostId() const noexcept { return hostId_; }
    pid_t pid() const noexcept { return process_->pid(); }
    const std::filesystem::path& tempDir() const noexcept { return tempDir_.path(); }
    const WineSetup& wine() const noexcept { return wine_; }

    // Non-blocking: the exit code once the bridge has ended.
    std::optional<int> exitCode() { return process_->exitCode(); }
    // Sets hostClosed and waits for the exit code; empty on timeout.
    std::optional<int> shutdown(std::chrono::milliseconds timeout);
    std::optional<int> waitExit(std::chrono::milliseconds timeout) { return process_->waitExit(timeout); }

private:
    WineSetup wine_;
    pid_t hostPid_;
    std::int32_t hostId_;
    TempDirectory tempDir_;
    CommandChannel channel_;
    BridgeLog log_;
    std::unique_ptr<BridgeProcess> process_;
};

// The run-mode command line of a bridge for this channel.
std::vector<std::string> runModeArguments(const CommandChannel& channel, pid_t hostPid,
                                          std::int32_t hostId);

}  // namespace ostrevane
