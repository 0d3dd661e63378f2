// Asks the host who it is and what it can do, and writes the answers, one per
// output channel over the whole block:
//  0 audioMasterVersion            1 audioMasterGetVendorVersion
//  2 audioMasterGetLanguage        3 audioMasterGetBlockSize
//  4 CanDo "sizeWindow"            5 CanDo "sendVstMidiEventFlagIsRealtime"
//  6 CanDo "SIZEWINDOW" (case)     7 vendor string is "Ostrevane" (1/0)
//  8 product string is "OstrevanePluginHostVST2" (1/0)
//  9 GetVendorString's result     10 an unknown opcode (99)
// In effOpen it asks for an editor size of 0 x 300 (audioMasterSizeWindow).
#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {};

float ask(AEffect* effect, std::int32_t opcode, std::intptr_t value = 0, void* ptr = nullptr) {
    return static_cast<float>(instanceOf<State>(effect).host(effect, opcode, 0, value, ptr, 0.0f));
}

float canDo(AEffect* effect, const char* what) {
    return ask(effect, audioMasterCanDo, 0, const_cast<char*>(what));
}

std::intptr_t __cdecl dispatcher(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float opt) {
    if (opcode == effOpen) instanceOf<State>(effect).host(effect, audioMasterSizeWindow, 0, 300, nullptr, 0.0f);
    return basicDispatcher<State>(effect, opcode, index, value, ptr, opt);
}

void __cdecl processReplacing(AEffect* effect, float**, float** outputs, std::int32_t frames) {
    char vendor[64] = {};
    char product[64] = {};
    const float vendorResult = ask(effect, audioMasterGetVendorString, 0, vendor);
    ask(effect, audioMasterGetProductString, 0, product);
    const float answers[11] = {
        ask(effect, audioMasterVersion),
        ask(effect, audioMasterGetVendorVersion),
        ask(effect, audioMasterGetLanguage),
        ask(effect, audioMasterGetBlockSize),
        canDo(effect, "sizeWindow"),
        canDo(effect, "sendVstMidiEventFlagIsRealtime"),
        canDo(effect, "SIZEWINDOW"),
        std::strcmp(vendor, "Ostrevane") == 0 ? 1.0f : 0.0f,
        std::strcmp(product, "OstrevanePluginHostVST2") == 0 ? 1.0f : 0.0f,
        vendorResult,
        ask(effect, 99),
    };
    for (int c = 0; c < 11; ++c) fill(outputs[c], frames, answers[c]);
}

}  // namespace

FIXTURE_ENTRY {
    auto& instance = makeInstance<State>(host, {.outputs = 11});
    instance.effect.dispatcher = dispatcher;
    instance.effect.processReplacing = processReplacing;
    return &instance.effect;
}
