// A view whose getSize always fails, before and after attaching: the host must
// open its window at a default size. A 200 x 150 editor in RGB 0x6A5ACD.
// Passes its input through at unity gain.
#include "plug_view.hpp"

const fixture::Description& fixture::description() {
    static const Description d = editorDescription("editor_size_fails", "Size Fails", [] {
        return static_cast<IPlugView*>(new PlugView({L"OstrevaneVst3SizeFails", RGB(0x6A, 0x5A, 0xCD), 200, 150,
                                                     kResultOk, true, SizeAnswers::fail}));
    });
    return d;
}
