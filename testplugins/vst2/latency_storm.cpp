// Reports a latency that changes 100000 times in a row from a thread of its
// own (initialDelay 1, 2, ... each followed by audioMasterIOChanged), started
// by its first block, while every block reports audioMasterIOChanged 1000
// times on the audio thread, as toolkits that report on every parameter
// change do. Output 0 is 1 once the storm is over, output 1 the last latency
// it set.
#include "fixture.hpp"

#include <windows.h>

using namespace fixture;

namespace {

constexpr std::int32_t kChanges = 100000;
constexpr int kReportsPerBlock = 1000;

struct State {
    HANDLE thread = nullptr;
    volatile LONG done = 0;
};

DWORD WINAPI storm(void* parameter) {
    auto& instance = *static_cast<Instance<State>*>(parameter);
    for (std::int32_t latency = 1; latency <= kChanges; ++latency) {
        __atomic_store_n(&instance.effect.initialDelay, latency, __ATOMIC_SEQ_CST);
        instance.host(&instance.effect, audioMasterIOChanged, 0, 0, nullptr, 0.0f);
    }
    InterlockedExchange(&instance.state.done, 1);
    return 0;
}

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                 void* ptr, float opt) {
    if (opcode == effClose) {
        State& state = instanceOf<State>(effect).state;
        if (state.thread) {
            WaitForSingleObject(state.thread, INFINITE);
            CloseHandle(state.thread);
        }
    }
    return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
}

void __cdecl processReplacing(AEffect* effect, float**, float** outputs, std::int32_t frames) {
    auto& instance = instanceOf<State>(effect);
    State& state = instance.state;
    if (!state.thread) state.thread = CreateThread(nullptr, 0, storm, &instance, 0, nullptr);
    for (int report = 0; report < kReportsPerBlock; ++report) {
        instance.host(effect, audioMasterIOChanged, 0, 0, nullptr, 0.0f);
    }
    fill(outputs[0], frames, InterlockedCompareExchange(&state.done, 0, 0) ? 1.0f : 0.0f);
    fill(outputs[1], frames, static_cast<float>(kChanges));
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {});
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
