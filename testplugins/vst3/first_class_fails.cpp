// A factory whose first audio class refuses initialize; the second works.
#include "render.hpp"

const fixture::Description& fixture::description() {
    static const Description d = [] {
        Description d;
        d.journal = "first_class_fails";
        d.className = "Second Class";
        d.failingFirstClass = true;
        d.params = gainParams;
        d.render = renderGain;
        return d;
    }();
    return d;
}
