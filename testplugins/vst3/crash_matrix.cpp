// Crashes where and how crash_spec.hpp says: "load" in the component's
// initialize, "process" in process, "show" in createView, "setrate" in
// setupProcessing, "savestate" in the controller's getState, "loadstate" in
// the component's setState, "paraminfo" in getParameterInfo. Otherwise it
// passes its input through.
#include "fixture.hpp"

#include "../crash_spec.hpp"

namespace {

// Read by each new component; the instances of a test are made one after
// another, and each is done with before the next is made.
crashspec::Spec spec;
bool threadStarted = false;

void onCall(const char* place, double rate) {
    if (std::strcmp(place, "load") == 0) {
        spec = crashspec::read();
        threadStarted = false;
    }
    if (std::strcmp(place, "setrate") == 0 && rate != crashspec::kTriggerRate) return;
    crashspec::crashAt(spec, place);
}

void renderPassThrough(fixture::Processor&, ostrevane::vst3::ProcessData& data) {
    crashspec::crashAt(spec, "process");
    if (spec.at("thread") && !threadStarted) {
        threadStarted = true;
        crashspec::crashOnOwnThread(spec);
    }
    if (data.numInputs < 1 || data.numOutputs < 1) return;
    const auto& in = data.inputs[0];
    auto& out = data.outputs[0];
    for (std::int32_t c = 0; c < out.numChannels; ++c)
        for (std::int32_t i = 0; i < data.numSamples; ++i)
            out.channelBuffers32[c][i] = c < in.numChannels ? in.channelBuffers32[c][i] : 0.0f;
}

}  // namespace

const fixture::Description& fixture::description() {
    static const Description d = [] {
        Description d;
        d.journal = "crash_matrix";
        d.className = "Crash Matrix";
        d.render = renderPassThrough;
        d.onCall = onCall;
        return d;
    }();
    return d;
}
