#include "core/bridge_args.hpp"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace ostrevane {
namespace {

struct LocalFreeDeleter {
    void operator()(LPWSTR* argv) const { LocalFree(argv); }
};

// Element 0 is the program path.
std::optional<std::vector<std::wstring>> splitCommandLine(const wchar_t* commandLine) {
    int count = 0;
    const std::unique_ptr<LPWSTR, LocalFreeDeleter> argv(CommandLineToArgvW(commandLine, &count));
    if (!argv) {
        return std::nullopt;
    }
    return std::vector<std::wstring>(argv.get(), argv.get() + count);
}

}  // namespace

std::wstring probePathOf(const wchar_t* commandLine) {
    const auto elements = splitCommandLine(commandLine);
    if (!elements) {
        return {};
    }
    for (std::size_t i = 1; i + 1 < elements->size(); ++i) {
        if ((*elements)[i] == L"--probe") {
            return (*elements)[i + 1];
        }
    }
    return {};
}

std::optional<ShotRequest> shotRequestOf(const wchar_t* commandLine) {
    const auto elements = splitCommandLine(commandLine);
    if (!elements) {
        return std::nullopt;
    }
    // A number may follow the two values; it is accepted and not used.
    for (std::size_t i = 0; i + 2 < elements->size(); ++i) {
        if ((*elements)[i] == L"--shot") {
            ShotRequest shot{(*elements)[i + 1], (*elements)[i + 2]};
            if (shot.first.empty() || shot.second.empty()) {
                return std::nullopt;
            }
            return shot;
        }
    }
    return std::nullopt;
}

bool parseArgs(const wchar_t* commandLine, BridgeArgs& args) {
    args = BridgeArgs{};
    const auto elements = splitCommandLine(commandLine);
    if (!elements) {
        return false;
    }
    const std::vector<std::wstring>& e = *elements;
    std::size_t i = 1;
    while (i < e.size()) {
        const std::wstring& option = e[i];
        const std::wstring value = i + 1 < e.size() ? e[i + 1] : std::wstring();
        if (option == L"--host-id") {
            args.hostId = _wtoi(value.c_str());
        } else if (option == L"--host-pid") {
            args.hostPid = _wtoi(value.c_str());
        } else if (option == L"--pipe") {
            args.pipe = value;
        } else if (option == L"--sample-rate") {
            args.sampleRate = _wtoi(value.c_str());
        } else if (option == L"--max-block") {
            args.maxBlock = _wtoi(value.c_str());
        } else {
            ++i;  // unknown elements, "--probe" and "--shot" among them, one at a time
            continue;
        }
        i += 2;
    }
    return !args.pipe.empty();
}

}  // namespace ostrevane
