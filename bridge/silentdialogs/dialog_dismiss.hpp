// Dismissing one standard dialog box of the process: hidden off screen, its
// most likely button pressed by posting, never by sending. Watcher thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "silentdialogs/report_sink.hpp"

namespace ostrevane::silentdialogs {

struct ScanContext {
    DWORD ownProcessId = 0;
    std::vector<HWND>* handledDialogs = nullptr;  // each dialog is pressed once
    const ReportSink* sink = nullptr;             // may be null or empty
};

// Leaves alone anything that is not a "#32770" window, a dialog already
// handled, and a dialog not yet shown (Wine announces a dialog before its
// controls exist, and the button that answers is only known once they do).
void dismissDialog(const ScanContext& context, HWND window);

// The title as 8-bit text: every character above 0x7F becomes '?'.
std::string asciiTitle(std::wstring_view title);

}  // namespace ostrevane::silentdialogs
