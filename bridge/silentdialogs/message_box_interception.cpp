/*
 * Finds user32's message-box functions by name and overwrites their entries with jumps to
 * replacements of the same signature. A replacement turns caption and text into strings, wide ones
 * as UTF-8 and narrow ones byte for byte, and returns what answerMessageBox chooses. The sink is
 * installed before the first entry is redirected, because a box may be answered from that moment
 * on.
 */
#include "silentdialogs/message_box_interception.hpp"

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/text.hpp"
#include "silentdialogs/entry_redirect.hpp"
#include "silentdialogs/message_box_answer.hpp"

namespace ostrevane::silentdialogs {
namespace {

// A null caption or text becomes an empty string, since a std::string must not be built from a
// null pointer.
std::string fromWide(LPCWSTR text) { return text ? wideToUtf8(text) : std::string(); }
std::string fromNarrow(LPCSTR text) { return text ? std::string(text) : std::string(); }

// A text given as a resource number (upper 16 bits zero) is not loaded.
bool isResourceNumber(const void* text) { return (reinterpret_cast<std::uintptr_t>(text) >> 16) == 0; }

// Each replacement has the calling convention and arguments of the entry it
// replaces.
int WINAPI silentMessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    return answerMessageBox(fromWide(caption), fromWide(text), type);
}
int WINAPI silentMessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    return answerMessageBox(fromNarrow(caption), fromNarrow(text), type);
}
// The language argument is dropped: the answer is a button id, which does not depend on the
// language of the labels.
int WINAPI silentMessageBoxExW(HWND, LPCWSTR text, LPCWSTR caption, UINT type, WORD) {
    return answerMessageBox(fromWide(caption), fromWide(text), type);
}
int WINAPI silentMessageBoxExA(HWND, LPCSTR text, LPCSTR caption, UINT type, WORD) {
    return answerMessageBox(fromNarrow(caption), fromNarrow(text), type);
}
// The timeout is dropped as well, because the answer is given without waiting.
int WINAPI silentMessageBoxTimeoutW(HWND, LPCWSTR text, LPCWSTR caption, UINT type, WORD, DWORD) {
    return answerMessageBox(fromWide(caption), fromWide(text), type);
}
int WINAPI silentMessageBoxTimeoutA(HWND, LPCSTR text, LPCSTR caption, UINT type, WORD, DWORD) {
    return answerMessageBox(fromNarrow(caption), fromNarrow(text), type);
}
int WINAPI silentMessageBoxIndirectW(const MSGBOXPARAMSW* params) {
    // 0 is no button's id, so the caller sees a failed call.
    if (params == nullptr) return 0;
    // A resource number such as 101 gives 101 >> 16 = 0 and is reported as an empty string; read
    // as a pointer it would crash. Null takes the same path.
    return answerMessageBox(isResourceNumber(params->lpszCaption) ? std::string() : fromWide(params->lpszCaption),
                            isResourceNumber(params->lpszText) ? std::string() : fromWide(params->lpszText),
                            params->dwStyle);
}
int WINAPI silentMessageBoxIndirectA(const MSGBOXPARAMSA* params) {
    if (params == nullptr) return 0;
    return answerMessageBox(isResourceNumber(params->lpszCaption) ? std::string() : fromNarrow(params->lpszCaption),
                            isResourceNumber(params->lpszText) ? std::string() : fromNarrow(params->lpszText),
                            params->dwStyle);
}
// Claims success without a sound, and unlike the boxes it reports nothing to the sink.
BOOL WINAPI silentMessageBeep(UINT) { return TRUE; }

struct Replacement {
    const char* name;
    const void* function;
};

// Brings functions of different signatures to the one pointer type the table holds.
template <class Function>
const void* codeOf(Function* function) {
    return reinterpret_cast<const void*>(function);
}

const Replacement kReplacements[] = {
    {"MessageBoxW", codeOf(silentMessageBoxW)},
    {"MessageBoxA", codeOf(silentMessageBoxA)},
    {"MessageBoxExW", codeOf(silentMessageBoxExW)},
    {"MessageBoxExA", codeOf(silentMessageBoxExA)},
    {"MessageBoxTimeoutW", codeOf(silentMessageBoxTimeoutW)},
    {"MessageBoxTimeoutA", codeOf(silentMessageBoxTimeoutA)},
    {"MessageBoxIndirectW", codeOf(silentMessageBoxIndirectW)},
    {"MessageBoxIndirectA", codeOf(silentMessageBoxIndirectA)},
    {"MessageBeep", codeOf(silentMessageBeep)},
};

}  // namespace

int interceptMessageBoxes(ReportSink sink) {
    // Copied before the move below, which leaves `sink` unspecified; the closing report still
    // needs it.
    const ReportSink report = sink;
    setMessageBoxSink(std::move(sink));
    // The reference is not released, so user32 stays loaded together with its redirected entries.
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    if (user32 == nullptr) return 0;
    int redirected = 0;
    std::string left;
    for (const Replacement& replacement : kReplacements) {
        auto* entry = reinterpret_cast<std::uint8_t*>(reinterpret_cast<void*>(GetProcAddress(user32, replacement.name)));
        if (entry != nullptr && redirectEntryPoint(entry, replacement.function)) {
            ++redirected;
        } else {
            // An export that user32 lacks lands here too, next to the entries redirectEntryPoint
            // refused; the names are joined by spaces.
            left += left.empty() ? replacement.name : std::string(" ") + replacement.name;
        }
    }
    if (!left.empty() && report) report("message-box entry points left alone: " + left);
    return redirected;
}

}  // namespace ostrevane::silentdialogs
