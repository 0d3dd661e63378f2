#include "core/log.hpp"

#include <windows.h>

#include "core/paths.hpp"
#include "core/text.hpp"
#include "ostrevane/protocol/names.hpp"

namespace ostrevane {
namespace {

std::wstring environmentValue(const wchar_t* name) {
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed <= 1) {
        return {};
    }
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
    value.resize(length < needed ? length : 0);
    return value;
}

// Fixed at the first line of the process, so that one run writes one file even
// if the environment changes later.
const std::wstring& logFilePath() {
    static const std::wstring path = bridgeTempDir() + utf8ToWide(protocol::kLogFilePrefix) +
                                     std::to_wstring(GetCurrentProcessId()) + L".log";
    return path;
}

}  // namespace

std::wstring bridgeTempDir() {
    std::wstring directory = environmentValue(L"OSTREVANE_BRIDGE_TMPDIR");
    if (directory.empty()) {
        directory = environmentValue(L"XDG_RUNTIME_DIR");
    }
    if (directory.empty()) {
        directory = L"/tmp";
    }
    std::wstring dosPath = unixToDosPath(wideToUtf8(directory));
    if (dosPath.back() != L'\\') {
        dosPath += L'\\';
    }
    return dosPath;
}

void logLine(std::string_view message) {
    std::string line;
    line.reserve(std::char_traits<char>::length(protocol::kLogLinePrefix) + message.size() + 1);
    line += protocol::kLogLinePrefix;
    line += message;
    line += '\n';
    OutputDebugStringA(line.c_str());

    // Opened per line: the host may read, move or delete the file at any time,
    // and every line written before a crash is on disk.
    const HANDLE file = CreateFileW(logFilePath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace ostrevane
