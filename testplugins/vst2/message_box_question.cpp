// Asks a yes/no question from its entry point, with "No" as the default
// button, the way licence checks do, and reports itself as an instrument only
// when the answer was No. Also beeps and passes a null record to
// MessageBoxIndirectW. Proves that message boxes are answered with their
// default button, at once and without a window, during a probe.
#include <windows.h>

#include <string>

#include "fixture.hpp"

using namespace fixture;

namespace {

struct State {};

// 300 bytes with line breaks: the report keeps the first 200 on one line.
std::wstring longQuestion() {
    std::wstring text = L"This copy is not registered.\r\nRegister now?\n";
    while (text.size() < 300) text += L'x';
    return text;
}

}  // namespace

FIXTURE_ENTRY {
    const int answer = MessageBoxW(nullptr, longQuestion().c_str(), L"Licence", MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION);
    const BOOL beeped = MessageBeep(MB_ICONASTERISK);
    const int nullRecordAnswer = MessageBoxIndirectW(nullptr);
    Layout layout;
    if (answer == IDNO && beeped && nullRecordAnswer == 0) layout.flags |= effFlagsIsSynth;
    return &makeInstance<State>(host, layout).effect;
}
