// Render functions shared by several fixtures.
#pragma once

#include "fixture.hpp"

namespace fixture {

// Main input times 2 x parameter 0 (0.5 = unity) on every main output channel.
inline void renderGain(Processor& processor, ProcessData& data) {
    if (data.numOutputs < 1 || data.numInputs < 1) return;
    const float gain = static_cast<float>(2.0 * processor.values.get(0));
    const AudioBusBuffers& in = data.inputs[0];
    AudioBusBuffers& out = data.outputs[0];
    for (std::int32_t c = 0; c < out.numChannels; ++c) {
        const float* source = c < in.numChannels ? in.channelBuffers32[c] : nullptr;
        for (std::int32_t i = 0; i < data.numSamples; ++i)
            out.channelBuffers32[c][i] = source ? source[i] * gain : 0.0f;
    }
}

inline const std::vector<ParamSpec> gainParams{{0, u"Gain", 0.5}};

}  // namespace fixture
