// Taking over user32's message-box entry points, so that every caller in the
// process (plug-in code included) gets an answer at once and sees no window.
// Main thread, before any plug-in code runs; never undone.
#pragma once

#include "silentdialogs/report_sink.hpp"

namespace ostrevane::silentdialogs {

// Installs `sink` for the answers' reports (replacing any earlier one), then
// redirects MessageBoxW/A, MessageBoxExW/A, MessageBoxTimeoutW/A,
// MessageBoxIndirectW/A and MessageBeep. Returns how many were taken over
// (0 to 9); each one taken over, and each one left alone, is reported.
int interceptMessageBoxes(ReportSink sink);

}  // namespace ostrevane::silentdialogs
