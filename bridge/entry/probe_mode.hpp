// Probe mode: classify one plug-in file by the process exit code (the values
// of ProbeCode), with its message boxes answered and its dialogs dismissed so
// that no user is needed. Main thread; the process ends right after.
#pragma once

#include <string>

namespace ostrevane {

// `path` as given after --probe, Unix or DOS form.
int runProbe(const std::wstring& path);

}  // namespace ostrevane
