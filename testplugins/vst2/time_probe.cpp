// Asks audioMasterGetTime in every block and writes what it got, one value per
// output channel over the whole block: 0 tempo, 1 ppqPos, 2 barStartPos,
// 3 flags, 4 samplePos, 5 sampleRate, 6 timeSigNumerator, 7 timeSigDenominator.
// Without an answer every channel holds -1.
#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {};

void __cdecl processReplacing(AEffect* effect, float**, float** outputs, std::int32_t frames) {
    const std::intptr_t answer = instanceOf<State>(effect).host(effect, audioMasterGetTime, 0,
                                                                 kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid,
                                                                 nullptr, 0.0f);
    const auto* time = reinterpret_cast<const VstTimeInfo*>(answer);
    const double values[8] = {
        time ? time->tempo : -1.0,
        time ? time->ppqPos : -1.0,
        time ? time->barStartPos : -1.0,
        time ? static_cast<double>(time->flags) : -1.0,
        time ? time->samplePos : -1.0,
        time ? time->sampleRate : -1.0,
        time ? static_cast<double>(time->timeSigNumerator) : -1.0,
        time ? static_cast<double>(time->timeSigDenominator) : -1.0,
    };
    for (int c = 0; c < 8; ++c) fill(outputs[c], frames, static_cast<float>(values[c]));
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.outputs = 8});
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
