// Asks audioMasterGetTime from a thread of its own as well as from the audio
// thread, the way toolkits with a timer or worker thread do. In every block it
// asks on the audio thread, then has its own thread ask (and waits for that),
// then reads its audio-thread answer again. Outputs: 0 the flags and 1 the
// tempo of the audio thread's answer read after the other call, 2 the flags
// and 3 the sample position its own thread got, 4 whether both calls returned
// the same record (1) or not (0). Without an answer a channel holds -1.
#include "fixture.hpp"

#include <windows.h>

using namespace fixture;

namespace {

struct State {
    HANDLE ask = nullptr;
    HANDLE answered = nullptr;
    HANDLE thread = nullptr;
    volatile bool stop = false;
    AEffect* effect = nullptr;
    const VstTimeInfo* answer = nullptr;
};

constexpr std::intptr_t kWanted = kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;

DWORD WINAPI ownThread(void* parameter) {
    auto& instance = *static_cast<Instance<State>*>(parameter);
    State& state = instance.state;
    for (;;) {
        WaitForSingleObject(state.ask, INFINITE);
        if (state.stop) return 0;
        state.answer = reinterpret_cast<const VstTimeInfo*>(
            instance.host(&instance.effect, audioMasterGetTime, 0, kWanted, nullptr, 0.0f));
        SetEvent(state.answered);
    }
}

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                 void* ptr, float opt) {
    if (opcode == effClose) {
        State& state = instanceOf<State>(effect).state;
        state.stop = true;
        SetEvent(state.ask);
        WaitForSingleObject(state.thread, INFINITE);
        CloseHandle(state.thread);
        CloseHandle(state.ask);
        CloseHandle(state.answered);
    }
    return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
}

void __cdecl processReplacing(AEffect* effect, float**, float** outputs, std::int32_t frames) {
    auto& instance = instanceOf<State>(effect);
    State& state = instance.state;
    const auto* mine = reinterpret_cast<const VstTimeInfo*>(
        instance.host(effect, audioMasterGetTime, 0, kWanted, nullptr, 0.0f));
    SetEvent(state.ask);
    WaitForSingleObject(state.answered, INFINITE);
    const VstTimeInfo* theirs = state.answer;
    fill(outputs[0], frames, mine ? static_cast<float>(mine->flags) : -1.0f);
    fill(outputs[1], frames, mine ? static_cast<float>(mine->tempo) : -1.0f);
    fill(outputs[2], frames, theirs ? static_cast<float>(theirs->flags) : -1.0f);
    fill(outputs[3], frames, theirs ? static_cast<float>(theirs->samplePos) : -1.0f);
    fill(outputs[4], frames, mine == theirs ? 1.0f : 0.0f);
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.outputs = 5});
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = processReplacing;
    State& state = instance.state;
    state.ask = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    state.answered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    state.thread = CreateThread(nullptr, 0, ownThread, &instance, 0, nullptr);
    return &instance.effect;
}
