// Loading a plug-in library so that the DLLs beside it are found. Command
// thread (the DLL search directory is process-wide).
#pragma once

#include <windows.h>

#include <string>

namespace ostrevane {

// The folder of a Windows path, with the separator of a drive root kept.
std::wstring parentDirectory(const std::wstring& path);

// LoadLibraryExW with LOAD_WITH_ALTERED_SEARCH_PATH and the library's folder
// as the DLL search directory for the call; the directory is reset to the
// default afterwards. Null with `error` set on failure.
HMODULE loadPluginLibrary(const std::wstring& path, DWORD& error);

}  // namespace ostrevane
