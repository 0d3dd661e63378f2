// What a probe answers about a plug-in file; the bridge's exit code in probe
// mode.
#pragma once

namespace ostrevane {

enum ProbeCode : int {
    kProbeUnusable = 2,   // missing, not loadable, no entry, no plug-in or no audio class
    kProbeCrashed = 3,    // the plug-in crashed while it was being probed
    kProbeInstrument = 10,
    kProbeEffect = 11,
};

}  // namespace ostrevane
