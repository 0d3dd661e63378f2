// Never returns from its entry point, like a plug-in waiting for a licence
// server that does not answer. Proves that a probe past its time limit is
// reported as hung and its bridge killed.
#include <windows.h>

#include "fixture.hpp"

FIXTURE_ENTRY {
    (void)host;
    for (;;) Sleep(1000);
}
