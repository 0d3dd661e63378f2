// Asks three times to retry (MB_RETRYCANCEL), then once abort/retry/ignore
// with Retry as default, from its entry point; an instrument only when the
// answers were Retry, Retry, Cancel, Abort. Proves the process-wide limit of
// two retries, so that a plug-in that retries for ever cannot hang a probe.
#include <windows.h>

#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {};

}  // namespace

FIXTURE_ENTRY {
    int answers[4];
    for (int i = 0; i < 3; ++i) {
        answers[i] = MessageBoxA(nullptr, "The licence server did not answer.", "Network", MB_RETRYCANCEL | MB_ICONERROR);
    }
    answers[3] = MessageBoxA(nullptr, "Disk not ready.", "Drive", MB_ABORTRETRYIGNORE | MB_DEFBUTTON2);
    Layout layout;
    if (answers[0] == IDRETRY && answers[1] == IDRETRY && answers[2] == IDCANCEL && answers[3] == IDABORT) {
        layout.flags |= effFlagsIsSynth;
    }
    return &makeInstance<State>(host, layout).effect;
}
