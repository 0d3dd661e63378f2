// A single object whose parameter 5 sets its latency (value x 1000 samples),
// announced with restartComponent(kLatencyChanged) from the controller side.
#include "render.hpp"

const fixture::Description& fixture::description() {
    static const Description d = [] {
        Description d;
        d.journal = "latency_restart";
        d.className = "Latency Restart";
        d.singleObject = true;
        d.latencyFromParameter = true;
        d.latency = 64;
        d.params = {{0, u"Gain", 0.5}, {5, u"Look-ahead", 0.064}};
        d.render = renderGain;
        return d;
    }();
    return d;
}
