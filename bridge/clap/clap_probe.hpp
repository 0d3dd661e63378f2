// Classifying a CLAP file by its first plug-in. Probe's main thread.
#pragma once

#include <windows.h>

#include <string>

namespace ostrevane {

// Entry, init with the file's UTF-8 path, factory, first descriptor and its
// features, under a crash guard: kProbeInstrument, kProbeEffect,
// kProbeUnusable or kProbeCrashed. The entry is not deinitialised: the
// process ends after the probe.
int probeClap(HMODULE module, const std::string& utf8Path);

}  // namespace ostrevane
