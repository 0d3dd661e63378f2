// Stereo gain with a separate edit controller: connection points in both
// directions, messages sent from connect, component state handed to the
// controller. Gain = 2 x parameter 0.
#include "render.hpp"

const fixture::Description& fixture::description() {
    static const Description d = [] {
        Description d;
        d.journal = "gain";
        d.className = "Gain";
        d.params = gainParams;
        d.render = renderGain;
        return d;
    }();
    return d;
}
