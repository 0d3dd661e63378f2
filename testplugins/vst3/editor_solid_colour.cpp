// A view written the way GUI toolkits write theirs: a GDI editor in one solid
// colour, RGB 0x1E90FF, of 360 x 240, which confirms its size through the
// frame from inside `attached`, and on a left click asks the frame for 480 x
// 300 from a thread of its own (toolkits resize from their render or timer
// threads). Proves the embedded view is drawn at its size and that resizes
// reach the host from any thread. Passes its input through at unity gain.
#include <windows.h>

#include "plug_view.hpp"

using namespace fixture;

namespace {

class ToolkitView final : public PlugView {
public:
    ToolkitView() : PlugView({L"OstrevaneVst3SolidColour", RGB(0x1E, 0x90, 0xFF), 360, 240}) {}
    ~ToolkitView() override { joinResizer(); }

    void clicked() override {
        if (resizer_) return;
        resizer_ = CreateThread(nullptr, 0, &resizeFromOwnThread, this, 0, nullptr);
    }

private:
    void opened() override {
        ViewRect size{0, 0, 360, 240};
        if (frame_) frame_->resizeView(this, &size);
    }
    void closing() override { joinResizer(); }

    static DWORD WINAPI resizeFromOwnThread(void* context) {
        auto* view = static_cast<ToolkitView*>(context);
        ViewRect size{0, 0, 480, 300};
        if (view->frame_) view->frame_->resizeView(view, &size);
        return 0;
    }

    void joinResizer() {
        if (!resizer_) return;
        WaitForSingleObject(resizer_, INFINITE);
        CloseHandle(resizer_);
        resizer_ = nullptr;
    }

    HANDLE resizer_ = nullptr;
};

}  // namespace

const fixture::Description& fixture::description() {
    static const Description d = editorDescription("editor_solid_colour", "Editor Solid Colour",
                                                   [] { return static_cast<IPlugView*>(new ToolkitView()); });
    return d;
}
