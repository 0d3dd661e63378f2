// Crashes in GetPluginFactory, before a host has any object to talk to.
#include "fixture.hpp"

const fixture::Description& fixture::description() {
    static const Description d = [] {
        Description d;
        d.journal = "crash_factory";
        d.className = "Crash Factory";
        d.crashInFactory = true;
        return d;
    }();
    return d;
}
