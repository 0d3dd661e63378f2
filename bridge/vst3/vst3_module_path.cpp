#include "vst3/vst3_module_path.hpp"

#include <cwctype>
#include <filesystem>
#include <system_error>

#include "vst3/vst3_binary_folder.hpp"

namespace ostrevane {
namespace {

namespace fs = std::filesystem;

bool endsWithVst3(const std::wstring& name) {
    static const std::wstring suffix = L".vst3";
    if (name.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const wchar_t c = name[name.size() - suffix.size() + i];
        const wchar_t lower = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
        if (lower != suffix[i]) return false;
    }
    return true;
}

std::wstring libraryInBundle(const fs::path& bundle) {
    std::error_code error;
    const fs::path folder = bundle / L"Contents" / vst3BinaryFolder();
    fs::path stem = bundle.filename();
    if (stem.empty()) stem = bundle.parent_path().filename();  // a trailing separator
    const fs::path named = folder / (stem.stem().wstring() + L".vst3");
    if (fs::is_regular_file(named, error)) return named.wstring();
    if (!fs::is_directory(folder, error)) return {};
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->is_regular_file(error) && endsWithVst3(entry->path().filename().wstring()))
            return entry->path().wstring();
    }
    return {};
}

}  // namespace

std::wstring resolveVst3Module(const std::wstring& path) {
    if (path.empty()) return {};
    std::error_code error;
    const fs::path target(path);
    if (fs::is_directory(target, error)) return libraryInBundle(target);
    if (fs::is_regular_file(target, error)) return path;
    return {};
}

}  // namespace ostrevane
