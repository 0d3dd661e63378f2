// Crashes inside its entry point. Proves that LOAD reports FAULTED and the
// instance can still be unloaded without any call into the plug-in.
#include "fixture.hpp"

FIXTURE_ENTRY {
    (void)host;
    volatile int* volatile nowhere = nullptr;  // neither the null nor the store may be optimised away
    *nowhere = 1;
    return nullptr;
}
