/*
 * Chooses a button id from the type flags of a message box in two steps, the default button and
 * then the retry limit, and reports the result as one line of text. The retry count is atomic
 * because boxes can be answered on several threads at once; the sink has no lock, which is why it
 * must be in place before the first answer.
 */
#include "silentdialogs/message_box_answer.hpp"

#include <windows.h>

namespace ostrevane::silentdialogs {
namespace {

constexpr std::size_t kReportedTextBytes = 200;

// Never reset: two retries in the whole life of the process.
std::atomic<std::int32_t> gRetries{0};
ReportSink gSink;

bool isRetryKind(int answer) { return answer == IDRETRY || answer == IDTRYAGAIN; }

}  // namespace

int defaultButtonOf(std::uint32_t type) noexcept {
    const std::uint32_t buttons = type & MB_TYPEMASK;
    // MB_YESNO | MB_DEFBUTTON2 is 0x104: the set is 4 and the index 1, which gives IDNO.
    const std::uint32_t index = (type >> 8) & 0xF;
    auto pick = [index](std::initializer_list<int> set) {
        return index < set.size() ? *(set.begin() + index) : *set.begin();
    };
    switch (buttons) {
    case MB_ABORTRETRYIGNORE: return pick({IDABORT, IDRETRY, IDIGNORE});
    case MB_YESNOCANCEL: return pick({IDYES, IDNO, IDCANCEL});
    case MB_YESNO: return pick({IDYES, IDNO});
    case MB_RETRYCANCEL: return pick({IDRETRY, IDCANCEL});
    case MB_CANCELTRYCONTINUE: return pick({IDCANCEL, IDTRYAGAIN, IDCONTINUE});
    default: return IDOK;  // MB_OK, MB_OKCANCEL (OK whatever the default) and unknown sets
    }
}

int limitRetries(int answer, std::uint32_t type, std::atomic<std::int32_t>& retries) noexcept {
    if (!isRetryKind(answer)) return answer;
    // fetch_add returns the count before this answer, so 0 and 1 pass and 2 is the first to be
    // refused.
    if (retries.fetch_add(1) + 1 <= 2) return answer;
    // The abort, retry, ignore set has no cancel button; the other two sets with a retry do.
    return (type & MB_TYPEMASK) == MB_ABORTRETRYIGNORE ? IDABORT : IDCANCEL;
}

std::string messageBoxReport(std::string_view caption, std::string_view text, int answer) {
    std::string shown(text.substr(0, kReportedTextBytes));
    for (char& c : shown) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    std::string report = "answered a plugin message box without showing it [";
    report.append(caption);
    report += "] \"" + shown + "\" -> " + std::to_string(answer);
    return report;
}

void setMessageBoxSink(ReportSink sink) { gSink = std::move(sink); }

int answerMessageBox(std::string_view caption, std::string_view text, std::uint32_t type) {
    const int answer = limitRetries(defaultButtonOf(type), type, gRetries);
    if (gSink) gSink(messageBoxReport(caption, text, answer));
    return answer;
}

}  // namespace ostrevane::silentdialogs
