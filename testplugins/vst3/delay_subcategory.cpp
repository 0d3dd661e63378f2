// An effect that says so through IPluginFactory2's sub-categories.
#include "render.hpp"

const fixture::Description& fixture::description() {
    static const Description d = [] {
        Description d;
        d.journal = "delay_subcategory";
        d.className = "Delay Subcategory";
        d.subCategories = "Fx|Delay";
        d.params = gainParams;
        d.render = renderGain;
        return d;
    }();
    return d;
}
