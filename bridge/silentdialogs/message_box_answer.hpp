// The answer a user would most likely give to a message box, chosen without
// showing it. Any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "silentdialogs/report_sink.hpp"

namespace ostrevane::silentdialogs {

// The default button of the type's button set (MB_DEFBUTTONn picks among the
// set's buttons; an index past the set picks its first button).
int defaultButtonOf(std::uint32_t type) noexcept;

// Retry and try-again answers are counted in `retries`; from the third on the
// box is aborted (MB_ABORTRETRYIGNORE) or cancelled instead, so that a
// plug-in that retries for ever cannot keep a probe waiting.
int limitRetries(int answer, std::uint32_t type, std::atomic<std::int32_t>& retries) noexcept;

// "answered a plugin message box without showing it [caption] \"text\" -> 7",
// the text cut to 200 bytes and kept on one line.
std::string messageBoxReport(std::string_view caption, std::string_view text, int answer);

// Replaces the process-wide sink. Call before any plug-in code runs.
void setMessageBoxSink(ReportSink sink);

// The answer with the process-wide retry count, reported through the sink.
int answerMessageBox(std::string_view caption, std::string_view text, std::uint32_t type);

}  // namespace ostrevane::silentdialogs
