// A gain whose bundle's library is not named after the bundle (built as
// renamed_binary.vst3/Contents/<arch>/Other.VST3).
#include "render.hpp"

const fixture::Description& fixture::description() {
    static const Description d = [] {
        Description d;
        d.journal = "renamed_binary";
        d.className = "Renamed Binary";
        d.params = gainParams;
        d.render = renderGain;
        return d;
    }();
    return d;
}
