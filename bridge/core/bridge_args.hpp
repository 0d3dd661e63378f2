// The bridge's command line as Windows hands it over, split the way the C
// runtime splits it, then scanned (core/argument_scan.hpp). Main thread, at
// start-up.
#pragma once

#include <optional>
#include <string>

#include "core/argument_scan.hpp"

namespace ostrevane {

// The value after "--probe" (anywhere but last); empty when there is none.
std::wstring probePathOf(const wchar_t* commandLine);

// "--shot" followed by two non-empty values; nullopt otherwise.
std::optional<ShotRequest> shotRequestOf(const wchar_t* commandLine);

// Run-mode options. False when the line cannot be split or --pipe is missing
// or empty.
bool parseArgs(const wchar_t* commandLine, BridgeArgs& args);

}  // namespace ostrevane
