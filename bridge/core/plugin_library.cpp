/*
 * Splits the folder off a DOS path and loads a library with that folder as the DLL directory while
 * the load lasts.
 */
#include "core/plugin_library.hpp"

namespace ostrevane {

std::wstring parentDirectory(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    // Keep the separator of a drive root ("C:\x.dll" -> "C:\").
    if (slash > 0 && path[slash - 1] == L':') return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

HMODULE loadPluginLibrary(const std::wstring& path, DWORD& error) {
    const std::wstring directory = parentDirectory(path);
    if (!directory.empty()) SetDllDirectoryW(directory.c_str());
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // Read before the next SetDllDirectoryW call, which may overwrite the thread's last error.
    error = module ? 0 : GetLastError();
    SetDllDirectoryW(nullptr);
    return module;
}

}  // namespace ostrevane
