// A view that reports 200 x 150 until it is attached and 0 x 0 from then on,
// as views whose toolkit lays out late do: the host must keep the size it
// had. RGB 0x2F4F4F. Passes its input through at unity gain.
#include "plug_view.hpp"

const fixture::Description& fixture::description() {
    static const Description d = editorDescription("editor_size_zero_attached", "Size Zero Attached", [] {
        return static_cast<IPlugView*>(new PlugView({L"OstrevaneVst3SizeZeroAttached", RGB(0x2F, 0x4F, 0x4F), 200,
                                                     150, kResultOk, true, SizeAnswers::zeroOnceAttached}));
    });
    return d;
}
