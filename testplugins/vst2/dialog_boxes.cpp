// Opens three standard dialog boxes (class "#32770") one after the other from
// its entry point and waits for each to be dismissed: one with OK and Cancel,
// one whose only button is the default button with id 6, one without buttons
// (and a title with non-ASCII letters). Each dialog ends 200 ms after its
// first press, so a second press in that time would be seen. An instrument
// only when the dialogs got OK, 6 and a close, each exactly once.
#include <windows.h>

#include <string_view>
#include <vector>

#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {};

constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;
constexpr int kClosed = 0;  // the "button" a WM_CLOSE stands for
constexpr UINT_PTR kEndTimer = 1;

// An in-memory dialog template: header, then DWORD-aligned items.
class DialogTemplate {
public:
    explicit DialogTemplate(std::wstring_view title) {
        put32(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE);
        put32(0);
        put(0);  // item count, patched by add
        put(10); put(10); put(200); put(80);
        put(0);  // no menu
        put(0);  // the standard dialog class
        putText(title);
    }

    void add(WORD atom, WORD id, DWORD style, std::wstring_view text) {
        while (words_.size() % 2 != 0) put(0);
        put32(style | WS_CHILD | WS_VISIBLE);
        put32(0);
        put(10); put(static_cast<WORD>(10 + 20 * words_[4])); put(80); put(14);
        put(id);
        put(0xFFFF); put(atom);
        putText(text);
        put(0);  // no creation data
        ++words_[4];
    }

    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void put(WORD word) { words_.push_back(word); }
    void put32(DWORD value) { put(LOWORD(value)); put(HIWORD(value)); }
    void putText(std::wstring_view text) {
        for (wchar_t c : text) put(static_cast<WORD>(c));
        put(0);
    }

    std::vector<WORD> words_;
};

struct Outcome {
    int firstPress = -1;
    int presses = 0;
};

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* outcome = reinterpret_cast<Outcome*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        return TRUE;
    case WM_COMMAND:
    case WM_CLOSE:
        if (outcome == nullptr) return FALSE;
        if (outcome->presses++ == 0) {
            outcome->firstPress = message == WM_CLOSE ? kClosed : LOWORD(wParam);
            SetTimer(dialog, kEndTimer, 200, nullptr);
        }
        return TRUE;
    case WM_TIMER:
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

Outcome runDialog(const DialogTemplate& dialog) {
    Outcome outcome;
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), nullptr, dialogProc,
                            reinterpret_cast<LPARAM>(&outcome));
    return outcome;
}

}  // namespace

FIXTURE_ENTRY {
    DialogTemplate licence(L"Licence");
    licence.add(kStaticClass, 0xFFFF, SS_LEFT, L"Enter your serial number.");
    licence.add(kButtonClass, IDOK, BS_DEFPUSHBUTTON, L"OK");
    licence.add(kButtonClass, IDCANCEL, BS_PUSHBUTTON, L"Cancel");

    DialogTemplate question(L"Register");
    question.add(kButtonClass, IDYES, BS_DEFPUSHBUTTON, L"Later");

    DialogTemplate notice(L"Premi\u00e8re ex\u00e9cution");
    notice.add(kStaticClass, 0xFFFF, SS_LEFT, L"Welcome.");

    const Outcome outcomes[] = {runDialog(licence), runDialog(question), runDialog(notice)};
    const bool asExpected = outcomes[0].firstPress == IDOK && outcomes[1].firstPress == IDYES &&
                            outcomes[2].firstPress == kClosed && outcomes[0].presses == 1 &&
                            outcomes[1].presses == 1 && outcomes[2].presses == 1;
    Layout layout;
    if (asExpected) layout.flags |= effFlagsIsSynth;
    return &makeInstance<State>(host, layout).effect;
}
