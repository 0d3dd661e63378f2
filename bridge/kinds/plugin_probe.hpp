// Probing one plug-in file by its kind: the per-kind half of probe mode, next
// to the factory that loads the same kinds. Probe's main thread.
#pragma once

#include <string>

namespace ostrevane {

// The plug-in at a DOS path, by the kind its path names; a VST2 library's
// entry is found through "VSTPluginMain", "main" or "MAIN".
int probePlugin(const std::wstring& dosPath);

}  // namespace ostrevane
