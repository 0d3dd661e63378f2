// Mono main buses that stay mono whatever the host asks; output = input / 2.
#include "fixture.hpp"

namespace {

void renderHalf(fixture::Processor&, ostrevane::vst3::ProcessData& data) {
    // Missing buses or channels leave everything untouched, because channel 0 of both sides is
    // dereferenced right below.
    if (data.numInputs < 1 || data.numOutputs < 1 || data.inputs[0].numChannels < 1 ||
        data.outputs[0].numChannels < 1)
        return;
    const float* in = data.inputs[0].channelBuffers32[0];
    float* out = data.outputs[0].channelBuffers32[0];
    for (std::int32_t i = 0; i < data.numSamples; ++i) out[i] = in[i] * 0.5f;
}

}  // namespace

const fixture::Description& fixture::description() {
    static const Description d = [] {
        Description d;
        d.journal = "mono_main";
        d.className = "Mono Main";
        d.inputs = {{kArrMono, u"Mono In"}};
        d.outputs = {{kArrMono, u"Mono Out"}};
        // renderHalf writes channel 0 and nothing else, so with a wider arrangement the extra
        // output channels would stay unwritten.
        d.keepArrangements = true;
        d.render = renderHalf;
        return d;
    }();
    return d;
}
