// An unnamed 6-channel main output that it keeps whatever the host asks, and a
// stereo output bus named "Aux". Main channel c carries (c + 1) / 10, Aux 0.7.
#include "fixture.hpp"

namespace {

using namespace ostrevane::vst3;

void renderSurround(fixture::Processor&, ProcessData& data) {
    for (std::int32_t bus = 0; bus < data.numOutputs && bus < 2; ++bus) {
        AudioBusBuffers& out = data.outputs[bus];
        for (std::int32_t c = 0; c < out.numChannels; ++c) {
            const float value = bus == 0 ? static_cast<float>(c + 1) / 10.0f : 0.7f;
            for (std::int32_t i = 0; i < data.numSamples; ++i) out.channelBuffers32[c][i] = value;
        }
    }
}

}  // namespace

const fixture::Description& fixture::description() {
    static const Description d = [] {
        Description d;
        d.journal = "surround_main";
        d.className = "Surround Main";
        d.outputs = {{kArr51, u""}, {kArrStereo, u"Aux", kAux}};
        d.keepArrangements = true;
        d.render = renderSurround;
        return d;
    }();
    return d;
}
