// Two plug-ins with an embedded Win32 gui. "editor-solid-colour" paints its
// child window in RGB 0xDAA520 at 340 x 220 and, on a left click, asks the
// host for 460 x 280 through request_resize and takes that size when granted.
// "editor-parent-refused" creates its gui but refuses every set_parent.
// Outputs: channel 0 counts gui creations, channel 1 gui destructions.
#include "common/editor_window.hpp"
#include "fixture.hpp"

using namespace fixture;

namespace {

constexpr COLORREF kColour = RGB(0xDA, 0xA5, 0x20);

class Editor final : public Base {
public:
    Editor(const Host* host, const PluginDescriptor* descriptor, bool refusesParent)
        : Base(host, descriptor), refusesParent_(refusesParent) {
        guiApi = kWindowApiWin32;
    }

    std::int32_t process(const Process& process) override {
        fill(process.audioOutputs[0].data32[0], process.framesCount, static_cast<float>(creates_));
        fill(process.audioOutputs[0].data32[1], process.framesCount, static_cast<float>(destroys_));
        return kProcessContinue;
    }

    bool guiCreate() override {
        ++creates_;
        return true;
    }
    void guiDestroy() override {
        ++destroys_;
        if (window_) DestroyWindow(window_);
        window_ = nullptr;
    }
    bool guiSize(std::uint32_t& width, std::uint32_t& height) override {
        width = width_;
        height = height_;
        return true;
    }
    bool guiSetParent(void* parent) override {
        if (refusesParent_) return false;
        window_ = createEditorChild(L"OstrevaneClapEditor", &solidWindowProcedure<Editor>, static_cast<HWND>(parent),
                                    width_, height_, this);
        return window_ != nullptr;
    }
    bool guiShow() override { return showWindow(SW_SHOWNA); }
    bool guiHide() override { return showWindow(SW_HIDE); }

    COLORREF colour() const { return kColour; }
    // Asks the host first and takes the size only when it is granted.
    void clicked() {
        const auto* gui = hostExtension<HostGui>(kExtGui);
        if (!gui || width_ == 460 || !gui->requestResize(host, 460, 280)) return;
        width_ = 460;
        height_ = 280;
        SetWindowPos(window_, nullptr, 0, 0, width_, height_, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

private:
    bool showWindow(int how) {
        if (!window_) return false;
        ShowWindow(window_, how);
        return true;
    }

    bool refusesParent_;
    HWND window_ = nullptr;
    std::uint32_t width_ = 340;
    std::uint32_t height_ = 220;
    int creates_ = 0;
    int destroys_ = 0;
};

const PluginDescriptor kSolidColour =
    descriptor("ostrevane.fixture.editor-solid-colour", "Editor Solid Colour", kEffectFeatures);
const PluginDescriptor kParentRefused =
    descriptor("ostrevane.fixture.editor-parent-refused", "Editor Parent Refused", kEffectFeatures);

}  // namespace

const PluginDescriptor* const fixture::kDescriptors[] = {&kSolidColour, &kParentRefused};
const std::uint32_t fixture::kDescriptorCount = 2;
Base* fixture::create(const Host* host, const PluginDescriptor* d) { return new Editor(host, d, d == &kParentRefused); }
