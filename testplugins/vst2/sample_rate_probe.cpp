// Asks audioMasterGetSampleRate inside its entry point, before the host knows
// the effect: once on the loading thread and once from a thread of its own.
// Output 0 holds the first answer (the LOAD rate), output 1 the second
// (44100: no instance is known on that thread).
#include "fixture.hpp"

#include <windows.h>

using namespace fixture;

namespace {

struct State {
    float rateOnEntryThread = 0.0f;
    float rateOnOwnThread = 0.0f;
};

struct Question {
    AudioMasterCallback host;
    std::intptr_t answer;
};

DWORD WINAPI askFromOwnThread(void* parameter) {
    auto* question = static_cast<Question*>(parameter);
    question->answer = question->host(nullptr, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f);
    return 0;
}

void __cdecl processReplacing(AEffect* effect, float**, float** outputs, std::int32_t frames) {
    const State& state = instanceOf<State>(effect).state;
    fill(outputs[0], frames, state.rateOnEntryThread);
    fill(outputs[1], frames, state.rateOnOwnThread);
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {});
    instance.effect.processReplacing = processReplacing;
    instance.state.rateOnEntryThread =
        static_cast<float>(host(nullptr, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f));
    Question question{host, 0};
    if (HANDLE thread = CreateThread(nullptr, 0, askFromOwnThread, &question, 0, nullptr)) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    instance.state.rateOnOwnThread = static_cast<float>(question.answer);
    return &instance.effect;
}
