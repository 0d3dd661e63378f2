// Writes every life-cycle call it receives to "lifecycle_journal.txt" in the
// bridge's temporary directory (OSTREVANE_BRIDGE_TMPDIR), one line each,
// prefixed with the number of the instance in this process (1, 2, ...):
// "open", "rate <hz>", "block <frames>", "mains <0|1>", "start", "stop",
// "close". Proves the load, rate-change and teardown sequences, and that no
// call is made where none may be. Passes its input through, except that a
// block whose input channel 0 starts with 999 makes it crash (it reads
// address 0), which faults the instance.
#include "fixture.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace fixture;

namespace {

struct State {
    int number = 0;
};

void journal(const State& state, const char* text, long long value = -1) {
    const char* dir = std::getenv("OSTREVANE_BRIDGE_TMPDIR");
    if (!dir) return;
    const std::string path = std::string("Z:") + dir + "/lifecycle_journal.txt";
    if (FILE* file = std::fopen(path.c_str(), "ab")) {
        if (value >= 0) {
            std::fprintf(file, "%d %s %lld\n", state.number, text, value);
        } else {
            std::fprintf(file, "%d %s\n", state.number, text);
        }
        std::fclose(file);
    }
}

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    const State& state = instanceOf<State>(effect).state;
    switch (opcode) {
    case effOpen: journal(state, "open"); break;
    case effSetSampleRate: journal(state, "rate", static_cast<long long>(opt)); break;
    case effSetBlockSize: journal(state, "block", value); break;
    case effMainsChanged: journal(state, "mains", value); break;
    case effStartProcess: journal(state, "start"); break;
    case effStopProcess: journal(state, "stop"); break;
    case effClose: journal(state, "close"); break;
    default: break;
    }
    return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
}

void __cdecl processReplacing(AEffect*, float** inputs, float** outputs, std::int32_t frames) {
    if (frames > 0 && inputs[0][0] == 999.0f) {
        volatile float* volatile nowhere = nullptr;
        outputs[0][0] = *nowhere;
    }
    for (int c = 0; c < 2; ++c)
        for (std::int32_t i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i];
}

int nextNumber = 0;

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {});
    instance.state.number = ++nextNumber;
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
