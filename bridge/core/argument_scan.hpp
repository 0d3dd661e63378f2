// The three independent passes over the bridge's command-line elements that
// pick the mode: probe, shot, and the run-mode options. Pure; main thread, at
// start-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrevane {

struct BridgeArgs {
    std::int32_t hostId = 0;         // only logged
    std::int32_t hostPid = 0;        // Linux pid of the host; 0 disables the kill test
    std::wstring pipe;               // command channel name
    std::int32_t sampleRate = 44100; // parsed, unused: every LOAD carries its own
    std::int32_t maxBlock = 2048;    // likewise
};

struct ShotRequest {
    std::wstring first;
    std::wstring second;
};

// Element 0 is the program path in each of these.

// The value after "--probe" (anywhere but last); empty when there is none.
std::wstring probePathIn(const std::vector<std::wstring>& elements);

// "--shot" followed by two non-empty values; nullopt otherwise.
std::optional<ShotRequest> shotRequestIn(const std::vector<std::wstring>& elements);

// Run-mode options; false when --pipe is missing or empty.
bool runOptionsIn(const std::vector<std::wstring>& elements, BridgeArgs& args);

// A number option's value read as the C runtime's atoi does: blanks, a sign,
// digits up to the first other character; 0 without digits, and the nearest
// 32-bit limit for a value beyond it.
std::int32_t optionNumber(const std::wstring& text);

}  // namespace ostrevane
