// A view whose `attached` answers kResultFalse and opens no window: the host
// must give it up. Passes its input through at unity gain.
#include "plug_view.hpp"

const fixture::Description& fixture::description() {
    static const Description d = editorDescription("editor_attached_false", "Attached False", [] {
        return static_cast<IPlugView*>(
            new PlugView({L"OstrevaneVst3AttachedFalse", RGB(0, 0, 0), 200, 150, kResultFalse, false}));
    });
    return d;
}
