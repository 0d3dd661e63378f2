// The three independent passes over the command line that pick the mode:
// probe, shot, and the run-mode options. Main thread, at start-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ostrevane {

struct BridgeArgs {
    std::int32_t hostId = 0;         // only logged
    std::int32_t hostPid = 0;        // Linux pid of the host; 0 disables the kill test
    std::wstring pipe;               // command channel name
    std::int32_t sampleRate = 44100; // parsed, unused: every LOAD carries its own
    std::int32_t maxBlock = 2048;    // likewise
};

// The value after "--probe" (anywhere but last); empty when there is none.
std::wstring probePathOf(const wchar_t* commandLine);

struct ShotRequest {
    std::wstring first;
    std::wstring second;
};

// "--shot" followed by two non-empty values; nullopt otherwise.
std::optional<ShotRequest> shotRequestOf(const wchar_t* commandLine);

// Run-mode options. False when the line cannot be split or --pipe is missing
// or empty.
bool parseArgs(const wchar_t* commandLine, BridgeArgs& args);

}  // namespace ostrevane
