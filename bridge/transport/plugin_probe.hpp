// Probing one plug-in file by its kind: the per-kind half of probe mode, next
// to the instance runtime that loads the same kinds. Probe's main thread.
#pragma once

#include <string>

namespace ostrevane {

// A VST3 or CLAP plug-in at a DOS path; kProbeVst2Path for a VST2 path.
int probeForeign(const std::wstring& dosPath);

// A VST2 library at a DOS path, found through "VSTPluginMain", "main" or
// "MAIN".
int probeVst2Library(const std::wstring& dosPath);

}  // namespace ostrevane
