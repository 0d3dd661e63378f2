#include "core/bridge_args.hpp"

#include <windows.h>
#include <shellapi.h>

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
    return elements ? probePathIn(*elements) : std::wstring();
}

std::optional<ShotRequest> shotRequestOf(const wchar_t* commandLine) {
    const auto elements = splitCommandLine(commandLine);
    return elements ? shotRequestIn(*elements) : std::nullopt;
}

bool parseArgs(const wchar_t* commandLine, BridgeArgs& args) {
    args = BridgeArgs{};
    const auto elements = splitCommandLine(commandLine);
    return elements && runOptionsIn(*elements, args);
}

}  // namespace ostrevane
