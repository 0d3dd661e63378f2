// Busy work: a heavy plug-in for the benchmark of how soon the host sees a
// finished block. Parameter 0 is the work per block, 0..1 for 0..2000 us,
// spent spinning on the performance counter. The input passes through,
// except that the first two frames of output 1 carry, as raw bits, the time
// at which the work ended from ntdll's NtQueryPerformanceCounter (which Wine
// reads from CLOCK_MONOTONIC_RAW in 100 ns steps, so the host can compare it
// with its own clock).
#include <windows.h>

#include "fixture.hpp"

using namespace fixture;

namespace {

constexpr double kMaxWorkMicros = 2000.0;

using NtQueryPerformanceCounterFunction = LONG(WINAPI*)(LARGE_INTEGER*, LARGE_INTEGER*);

// The system call itself: kernel32's counter may be computed from the TSC.
LONGLONG linuxMonotonicTicks() {
    static const auto query = reinterpret_cast<NtQueryPerformanceCounterFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryPerformanceCounter")));
    LARGE_INTEGER now{};
    if (query) query(&now, nullptr);
    return now.QuadPart;
}

struct State {
    float work = 0.0f;
};

void __cdecl processReplacing(AEffect* effect, float** inputs, float** outputs, std::int32_t frames) {
    LARGE_INTEGER start, frequency, now;
    QueryPerformanceCounter(&start);
    QueryPerformanceFrequency(&frequency);
    const auto ticks = static_cast<LONGLONG>(instanceOf<State>(effect).state.work * kMaxWorkMicros *
                                             static_cast<double>(frequency.QuadPart) / 1e6);
    for (int c = 0; c < 2; ++c)
        for (std::int32_t i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i];
    do {
        QueryPerformanceCounter(&now);
    } while (now.QuadPart - start.QuadPart < ticks);
    if (frames >= 2) {
        const LONGLONG end = linuxMonotonicTicks();
        std::memcpy(outputs[1], &end, sizeof end);
    }
}

void __cdecl setParameter(AEffect* effect, std::int32_t index, float value) {
    if (index == 0) instanceOf<State>(effect).state.work = value;
}

float __cdecl getParameter(AEffect* effect, std::int32_t index) {
    return index == 0 ? instanceOf<State>(effect).state.work : 0.0f;
}

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    if (opcode == effGetParamName && index == 0) {
        copyText(ptr, "Work");
        return 1;
    }
    return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.params = 1});
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = processReplacing;
    instance.effect.setParameter = setParameter;
    instance.effect.getParameter = getParameter;
    return &instance.effect;
}
