// Answers its first setupProcessing with kNotInitialized until it has been
// active once.
#include "render.hpp"

const fixture::Description& fixture::description() {
    static const Description d = [] {
        Description d;
        d.journal = "setup_not_initialized";
        d.className = "Setup Not Initialized";
        d.firstSetupNotInitialized = true;
        d.params = gainParams;
        d.render = renderGain;
        return d;
    }();
    return d;
}
