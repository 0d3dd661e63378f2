// A view whose `attached` answers kResultFalse although it has opened its
// window, a 200 x 150 editor in RGB 0xB22222: hosts keep such views. Passes
// its input through at unity gain.
#include "plug_view.hpp"

const fixture::Description& fixture::description() {
    static const Description d =
        editorDescription("editor_attached_false_window", "Attached False With Window", [] {
            return static_cast<IPlugView*>(new PlugView(
                {L"OstrevaneVst3AttachedFalseWindow", RGB(0xB2, 0x22, 0x22), 200, 150, kResultFalse, true}));
        });
    return d;
}
