// Probe mode: classify one plug-in file by the process exit code.
// Main thread.
#pragma once

#include <string>

namespace ostrevane {

int runProbe(const std::wstring& path);

}  // namespace ostrevane
