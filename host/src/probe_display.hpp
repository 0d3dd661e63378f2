// The X display a probe runs on (internal). A plug-in may ask through a dialog
// at load and answer otherwise when Wine has no display to show it on, so a
// probe is given a display whenever one can be had.
#pragma once

#include <string>

#include <ostrevane/wine.hpp>

namespace ostrevane::detail {

struct ProbeDisplay {
    bool present = false;  // the bridge will have an X display
    std::string added;     // DISPLAY to add to the bridge's environment; empty when it has its own
};

// The caller's choice when the probe's environment sets DISPLAY (empty: no
// display), else our DISPLAY when set; otherwise the library's own Xvfb,
// started on first need and shared by all probes until the process ends;
// otherwise (Xvfb missing or failing) none.
ProbeDisplay displayForProbe(const EnvironmentList& environment);

}  // namespace ostrevane::detail
