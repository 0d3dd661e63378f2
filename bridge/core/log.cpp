#include "core/log.hpp"

#include <windows.h>

#include "core/linux_syscalls.hpp"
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

std::wstring temporaryDirectory() {
    std::wstring directory = environmentValue(L"OSTREVANE_BRIDGE_TMPDIR");
    if (directory.empty()) {
        directory = environmentValue(L"XDG_RUNTIME_DIR");
    }
    if (directory.empty()) {
        directory = L"/tmp";
    }
    return directory;
}

std::wstring logFileName() {
    return utf8ToWide(protocol::kLogFilePrefix) + std::to_wstring(GetCurrentProcessId()) + L".log";
}

// Fixed at the first line of the process, so that one run writes one file even
// if the environment changes later.
const std::wstring& logFilePath() {
    static const std::wstring path = bridgeTempDir() + logFileName();
    return path;
}

// The same file by its Linux path, for appending without Wine's file layer.
const std::string& logFileLinuxPath() {
    static const std::string path = [] {
        std::string directory = wideToUtf8(temporaryDirectory());
        if (directory.back() != '/') {
            directory += '/';
        }
        return directory + wideToUtf8(logFileName());
    }();
    return path;
}

void appendThroughWine(const std::string& line) {
    const HANDLE file = CreateFileW(logFilePath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

std::wstring bridgeTempDir() {
    std::wstring dosPath = unixToDosPath(wideToUtf8(temporaryDirectory()));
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
    // and every line written before a crash is on disk. Through Wine, that is
    // three round trips to its server per line (a fifth of a millisecond, a
    // good part of a LOAD); straight to Linux, three system calls.
    if (linuxSyscallsAvailable()) {
        sysAppendToFile(logFileLinuxPath().c_str(), line.data(), line.size());
    } else {
        appendThroughWine(line);
    }
}

}  // namespace ostrevane
