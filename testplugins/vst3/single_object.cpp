// One object is component, processor and edit controller; it still names a
// controller class, which a host must not create for it.
#include "render.hpp"

const fixture::Description& fixture::description() {
    static const Description d = [] {
        Description d;
        d.journal = "single_object";
        d.className = "Single Object";
        d.singleObject = true;
        d.params = gainParams;
        d.render = renderGain;
        return d;
    }();
    return d;
}
