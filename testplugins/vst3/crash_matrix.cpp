// Crashes where and how crash_spec.hpp says: "load" in the component's
// initialize, "process" in process, "show" in its view's attached (the view
// itself is made, and released, while loading too), "setrate" in
// setupProcessing, "savestate" in the controller's getState, "loadstate" in
// the component's setState, "paraminfo" in getParameterInfo. Otherwise it
// passes its input through.
#include "plug_view.hpp"

#include "../crash_spec.hpp"

namespace {

// Read by each new component; the instances of a test are made one after
// another, and each is done with before the next is made.
crashspec::Spec spec;
bool threadStarted = false;

// Opens its window, then crashes.
class CrashingView : public fixture::PlugView {
public:
    CrashingView() : PlugView({L"OstrevaneVst3CrashMatrix", RGB(0x40, 0x40, 0x40), 200, 100}) {}

protected:
    void opened() override { crashspec::crashAt(spec, "show"); }
};

void onCall(const char* place, double rate) {
    if (std::strcmp(place, "show") == 0) return;  // createView: the view's attached crashes instead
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
        // Not "crash_matrix": the journal would then append to the file the
        // test rewrites with the next crash while this instance unloads.
        d.journal = "crash_matrix_journal";
        d.className = "Crash Matrix";
        d.render = renderPassThrough;
        d.onCall = onCall;
        d.createView = [] { return static_cast<ostrevane::vst3::IPlugView*>(new CrashingView()); };
        return d;
    }();
    return d;
}
