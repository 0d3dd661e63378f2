// The bridge's log: one line per notable event, to the debug-string channel and
// to a per-process file in the temporary directory.
#pragma once

#include <string>
#include <string_view>

namespace ostrevane {

// Any thread. Never fails towards the caller; a line that cannot reach the file
// still goes to the debug-string channel.
void logLine(std::string_view message);

// OSTREVANE_BRIDGE_TMPDIR, else XDG_RUNTIME_DIR, else /tmp, as a DOS path ending
// in a backslash. Reads the environment on every call.
std::wstring bridgeTempDir();

}  // namespace ostrevane
