// An editor view for the VST3 fixtures: a GDI child window in one solid
// colour, opened into the host's HWND by `attached`. What `attached` answers,
// and whether it opens its window at all, is configurable, so that views that
// contradict themselves can be written too. Every view call that matters to
// the host is journalled ("view ...").
#pragma once

#include <windows.h>

#include "common/editor_window.hpp"
#include "render.hpp"

namespace fixture {

// How a view answers getSize: as it should, with a failure every time, or
// with 0 x 0 once attached (views whose toolkit lays out late).
enum class SizeAnswers { truthful, fail, zeroOnceAttached };

struct ViewSpec {
    const wchar_t* className;
    COLORREF colour;
    std::int32_t width;
    std::int32_t height;
    tresult attachedAnswer = kResultOk;
    bool opensWindow = true;
    SizeAnswers sizeAnswers = SizeAnswers::truthful;
};

class PlugView : public IPlugView, public RefCounted<PlugView> {
public:
    explicit PlugView(const ViewSpec& spec) : spec_(spec), size_{0, 0, spec.width, spec.height} {}
    virtual ~PlugView() { journal("view released"); }

    tresult OSTREVANE_VST3_CALL queryInterface(const char* iid, void** obj) override {
        *obj = nullptr;
        if (!sameUid(iid, iidFUnknown) && !sameUid(iid, iidIPlugView)) return kNoInterface;
        *obj = static_cast<IPlugView*>(this);
        addRefImpl();
        return kResultOk;
    }
    std::uint32_t OSTREVANE_VST3_CALL addRef() override { return addRefImpl(); }
    std::uint32_t OSTREVANE_VST3_CALL release() override { return releaseImpl(); }

    tresult OSTREVANE_VST3_CALL isPlatformTypeSupported(FIDString type) override {
        return type && std::strcmp(type, kPlatformTypeHWND) == 0 ? kResultOk : kResultFalse;
    }
    tresult OSTREVANE_VST3_CALL attached(void* parent, FIDString) override {
        journal("view attached");
        attached_ = true;
        if (spec_.opensWindow)
            window_ = createEditorChild(spec_.className, &solidWindowProcedure<PlugView>, static_cast<HWND>(parent),
                                        size_.right, size_.bottom, this);
        opened();
        return spec_.attachedAnswer;
    }
    tresult OSTREVANE_VST3_CALL removed() override {
        journal("view removed");
        closing();
        if (window_) DestroyWindow(window_);
        window_ = nullptr;
        return kResultOk;
    }
    tresult OSTREVANE_VST3_CALL onWheel(float) override { return kResultFalse; }
    tresult OSTREVANE_VST3_CALL onKeyDown(char16, std::int16_t, std::int16_t) override { return kResultFalse; }
    tresult OSTREVANE_VST3_CALL onKeyUp(char16, std::int16_t, std::int16_t) override { return kResultFalse; }
    tresult OSTREVANE_VST3_CALL getSize(ViewRect* size) override {
        if (!size) return kInvalidArgument;
        if (spec_.sizeAnswers == SizeAnswers::fail) return kResultFalse;
        *size = spec_.sizeAnswers == SizeAnswers::zeroOnceAttached && attached_ ? ViewRect{0, 0, 0, 0} : size_;
        return kResultOk;
    }
    // May come on any thread that asked the frame for a size; the window
    // follows on its own thread.
    tresult OSTREVANE_VST3_CALL onSize(ViewRect* newSize) override {
        if (!newSize) return kInvalidArgument;
        size_ = *newSize;
        if (window_)
            SetWindowPos(window_, nullptr, 0, 0, size_.right - size_.left, size_.bottom - size_.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
        return kResultOk;
    }
    tresult OSTREVANE_VST3_CALL onFocus(TBool) override { return kResultOk; }
    tresult OSTREVANE_VST3_CALL setFrame(IPlugFrame* frame) override {
        journal(frame ? "view setFrame" : "view setFrame null");
        frame_ = frame;
        return kResultOk;
    }
    tresult OSTREVANE_VST3_CALL canResize() override { return kResultFalse; }
    tresult OSTREVANE_VST3_CALL checkSizeConstraint(ViewRect*) override { return kResultOk; }

    COLORREF colour() const { return spec_.colour; }
    virtual void clicked() {}  // left button on the window

protected:
    virtual void opened() {}   // end of attached, window open
    virtual void closing() {}  // start of removed

    IPlugFrame* frame_ = nullptr;

private:
    ViewSpec spec_;
    ViewRect size_;
    HWND window_ = nullptr;
    bool attached_ = false;
};

// The description of an editor fixture: a stereo gain (unity at its default)
// with the given view.
inline Description editorDescription(const char* journal, const char* className, IPlugView* (*createView)()) {
    Description d;
    d.journal = journal;
    d.className = className;
    d.params = gainParams;
    d.render = renderGain;
    d.createView = createView;
    return d;
}

}  // namespace fixture
