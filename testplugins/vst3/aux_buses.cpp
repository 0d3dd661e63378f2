// A stereo effect with an auxiliary stereo input (the sidechain) and two
// extra output buses: "Aux" (stereo) carries the sidechain, or 0.5 while the
// sidechain bus is off; "Surround" (5.1) carries channel c as (c + 1) / 10.
#include "fixture.hpp"

namespace {

using namespace ostrevane::vst3;

void fill(float* channel, std::int32_t frames, float value) {
    for (std::int32_t i = 0; i < frames; ++i) channel[i] = value;
}

// The bus and channel counts of each block decide what is written, so a bus the host leaves out is
// skipped and a bus with 0 channels runs no loop.
void renderAux(fixture::Processor&, ProcessData& data) {
    const std::int32_t frames = data.numSamples;
    if (data.numInputs >= 1 && data.numOutputs >= 1) {
        // Stops at the smaller channel count: 1 channel in and 2 out copies channel 0 alone.
        for (std::int32_t c = 0; c < data.outputs[0].numChannels && c < data.inputs[0].numChannels; ++c)
            for (std::int32_t i = 0; i < frames; ++i)
                data.outputs[0].channelBuffers32[c][i] = data.inputs[0].channelBuffers32[c][i];
    }
    if (data.numOutputs >= 2) {
        const AudioBusBuffers& side = data.inputs[1];
        AudioBusBuffers& aux = data.outputs[1];
        for (std::int32_t c = 0; c < aux.numChannels; ++c) {
            // Chosen per channel: with a one-channel sidechain, aux channel 0 gets the copy and
            // channel 1 gets 0.5.
            if (data.numInputs >= 2 && c < side.numChannels) {
                for (std::int32_t i = 0; i < frames; ++i) aux.channelBuffers32[c][i] = side.channelBuffers32[c][i];
            } else {
                fill(aux.channelBuffers32[c], frames, 0.5f);
            }
        }
    }
    if (data.numOutputs >= 3) {
        AudioBusBuffers& surround = data.outputs[2];
        // Six channels get 0.1 to 0.6, a different level each, so a swapped or missing channel
        // shows in the output.
        for (std::int32_t c = 0; c < surround.numChannels; ++c)
            fill(surround.channelBuffers32[c], frames, static_cast<float>(c + 1) / 10.0f);
    }
}

}  // namespace

const fixture::Description& fixture::description() {
    static const Description d = [] {
        Description d;
        d.journal = "aux_buses";
        d.className = "Aux Buses";
        // The order of both lists must match the indices in renderAux: inputs[1] is the sidechain,
        // outputs[1] and outputs[2] are Aux and Surround.
        d.inputs = {{kArrStereo, u"Main In"}, {kArrStereo, u"Sidechain", kAux}};
        d.outputs = {{kArrStereo, u"Main Out"}, {kArrStereo, u"Aux", kAux}, {kArr51, u"Surround", kAux}};
        d.render = renderAux;
        return d;
    }();
    return d;
}
