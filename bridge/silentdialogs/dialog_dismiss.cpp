#include "silentdialogs/dialog_dismiss.hpp"

#include <algorithm>
#include <cwchar>

namespace ostrevane::silentdialogs {
namespace {

constexpr int kOffScreen = -32000;
constexpr UINT kDefIdWaitMs = 250;  // a hung dialog delays the watcher this long at most

bool isDialogClass(HWND window) {
    wchar_t name[64] = {};
    return GetClassNameW(window, name, 64) > 0 && _wcsicmp(name, L"#32770") == 0;
}

void postClick(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Presses the button a user would: OK, else the default button, else Cancel,
// else closes the dialog. Returns the word the report uses.
const char* pressMostLikelyButton(HWND dialog) {
    if (GetDlgItem(dialog, IDOK) != nullptr) {
        postClick(dialog, IDOK);
        return "OK";
    }
    // The dialog manager names IDOK as the default even where no such button
    // exists; only a default id with a control behind it is a default button.
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(dialog, DM_GETDEFID, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, kDefIdWaitMs, &answer) != 0 &&
        HIWORD(answer) == DC_HASDEFID && GetDlgItem(dialog, LOWORD(answer)) != nullptr) {
        postClick(dialog, LOWORD(answer));
        return "default button";
    }
    if (GetDlgItem(dialog, IDCANCEL) != nullptr) {
        postClick(dialog, IDCANCEL);
        return "Cancel";
    }
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    return "close";
}

}  // namespace

std::string asciiTitle(std::wstring_view title) {
    std::string text;
    text.reserve(title.size());
    for (wchar_t c : title) text += c > 0x7F ? '?' : static_cast<char>(c);
    return text;
}

void dismissDialog(const ScanContext& context, HWND window) {
    if (window == nullptr || !IsWindow(window)) return;
    auto& handled = *context.handledDialogs;
    if (std::find(handled.begin(), handled.end(), window) != handled.end()) return;
    if (!isDialogClass(window) || !IsWindowVisible(window)) return;
    // Listed first: moving the dialog and asking for its default button wait
    // for its thread, and window events that arrive meanwhile come back here.
    handled.push_back(window);

    SetWindowPos(window, nullptr, kOffScreen, kOffScreen, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(window, SW_HIDE);
    const char* pressed = pressMostLikelyButton(window);

    if (context.sink == nullptr || !*context.sink) return;
    wchar_t title[128] = {};
    GetWindowTextW(window, title, 128);
    (*context.sink)("dismissed plugin dialog [" + asciiTitle(title) + "] via " + pressed);
}

}  // namespace ostrevane::silentdialogs
