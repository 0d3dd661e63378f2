// An audio class whose sub-categories ("Fx|Instrument") mark an instrument,
// found only through IPluginFactory2, as scanners read it.
#include "render.hpp"

const fixture::Description& fixture::description() {
    static const Description d = [] {
        Description d;
        d.journal = "instrument_subcategory";
        d.className = "Instrument Subcategory";
        d.subCategories = "Fx|Instrument";
        d.params = gainParams;
        d.render = renderGain;
        return d;
    }();
    return d;
}
