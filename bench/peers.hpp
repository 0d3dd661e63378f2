// The peers a benchmark run drives through the same host library: the real
// bridge under wine64, and the native stand-in (native_peer.cpp) that serves
// the same shared-memory protocol without Wine or a plug-in, either as it is
// or with its threads' GS base set as Wine sets every thread's.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include <ostrevane/bridge.hpp>
#include <ostrevane/wine.hpp>

namespace bench {

enum class PeerKind { bridge, native, nativeWithGsBase };

const char* peerName(PeerKind kind);

struct BenchPaths {
    std::filesystem::path windowsBin;  // bridge executable and fixture plug-ins
    std::filesystem::path winePrefix;
    std::filesystem::path nativePeer;

    ostrevane::WineSetup wine() const;
    std::filesystem::path gainPlugin() const { return windowsBin / "gain.dll"; }
    std::filesystem::path busyWorkPlugin() const { return windowsBin / "busy_work.dll"; }
    std::filesystem::path clapGainPlugin() const { return windowsBin / "gain.clap"; }
    std::filesystem::path vst3GainPlugin() const { return windowsBin / "vst3" / "gain.vst3"; }
};

ostrevane::BridgeOptions peerOptions(PeerKind kind, const BenchPaths& paths);

// The benchmark's Wine prefix with a wineserver of our own, started as our
// child so that its CPU time can be read too. Stops that server at the end.
class WineEnvironment {
public:
    explicit WineEnvironment(const ostrevane::WineSetup& wine);
    ~WineEnvironment();
    WineEnvironment(const WineEnvironment&) = delete;
    WineEnvironment& operator=(const WineEnvironment&) = delete;

    // Empty when another server of this prefix was already running.
    std::optional<pid_t> serverPid() const { return serverPid_; }

private:
    ostrevane::WineSetup wine_;
    std::optional<pid_t> serverPid_;
};

}  // namespace bench
