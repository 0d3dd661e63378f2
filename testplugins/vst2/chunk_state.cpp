// Keeps its state in a chunk (effFlagsProgramChunks). The state is one
// parameter, "Level"; the chunk is the 4 bytes "CHNK" followed by Level as a
// float32. Proves chunk save and restore: output 0 holds Level, output 1 the
// number of chunks accepted by effSetChunk. Other chunks are refused.
#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {
    float level = 0.5f;
    int chunksAccepted = 0;
    char chunk[8];
};

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    State& state = instanceOf<State>(effect).state;
    switch (opcode) {
    case effGetChunk:
        std::memcpy(state.chunk, "CHNK", 4);
        std::memcpy(state.chunk + 4, &state.level, 4);
        *static_cast<void**>(ptr) = state.chunk;
        return sizeof state.chunk;
    case effSetChunk:
        if (value != 8 || std::memcmp(ptr, "CHNK", 4) != 0) return 0;
        std::memcpy(&state.level, static_cast<const char*>(ptr) + 4, 4);
        ++state.chunksAccepted;
        return 1;
    case effGetParamName:
        if (index != 0) return 0;
        copyText(ptr, "Level");
        return 1;
    default:
        return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
    }
}

void __cdecl setParameter(AEffect* effect, std::int32_t index, float value) {
    if (index == 0) instanceOf<State>(effect).state.level = value;
}

float __cdecl getParameter(AEffect* effect, std::int32_t index) {
    return index == 0 ? instanceOf<State>(effect).state.level : 0.0f;
}

void __cdecl processReplacing(AEffect* effect, float**, float** outputs, std::int32_t frames) {
    const State& state = instanceOf<State>(effect).state;
    fill(outputs[0], frames, state.level);
    fill(outputs[1], frames, static_cast<float>(state.chunksAccepted));
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(
        host, {.params = 1, .flags = effFlagsCanReplacing | effFlagsProgramChunks});
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = processReplacing;
    instance.effect.setParameter = setParameter;
    instance.effect.getParameter = getParameter;
    return &instance.effect;
}
