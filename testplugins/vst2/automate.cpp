// Parameter reports from the plug-in. Two parameters, "Drive" and "Follower".
// - Every setParameter from the host is echoed as audioMasterAutomate with the
//   same index, as many plug-ins do; the host must not pass that echo on.
// - In processReplacing, when Drive has crossed 0.5 since the previous block,
//   the plug-in sets Follower to 1 (Drive >= 0.5) or 0 and reports it with
//   audioMasterAutomate index 1, then makes one report with index -1.
// Outputs: 0 holds Drive, 1 holds Follower.
#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {
    float values[2] = {0.0f, 0.0f};
    bool driveHigh = false;
};

void __cdecl setParameter(AEffect* effect, std::int32_t index, float value) {
    auto& instance = instanceOf<State>(effect);
    if (index < 0 || index > 1) return;
    instance.state.values[index] = value;
    instance.host(effect, audioMasterAutomate, index, 0, nullptr, value);
}

float __cdecl getParameter(AEffect* effect, std::int32_t index) {
    return index >= 0 && index <= 1 ? instanceOf<State>(effect).state.values[index] : 0.0f;
}

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    if (opcode == effGetParamName && (index == 0 || index == 1)) {
        copyText(ptr, index == 0 ? "Drive" : "Follower");
        return 1;
    }
    return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
}

void __cdecl processReplacing(AEffect* effect, float**, float** outputs, std::int32_t frames) {
    auto& instance = instanceOf<State>(effect);
    State& state = instance.state;
    const bool high = state.values[0] >= 0.5f;
    if (high != state.driveHigh) {
        state.driveHigh = high;
        state.values[1] = high ? 1.0f : 0.0f;
        instance.host(effect, audioMasterAutomate, 1, 0, nullptr, state.values[1]);
        instance.host(effect, audioMasterAutomate, -1, 0, nullptr, 0.0f);
    }
    fill(outputs[0], frames, state.values[0]);
    fill(outputs[1], frames, state.values[1]);
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.params = 2});
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = processReplacing;
    instance.effect.setParameter = setParameter;
    instance.effect.getParameter = getParameter;
    return &instance.effect;
}
