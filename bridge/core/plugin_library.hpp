// Loading a plug-in file as a library, with its own folder searched first for
// the DLLs it depends on. Command thread.
#pragma once

#include <windows.h>

#include <string>

namespace ostrevane {

// The folder part of a DOS path ("" when there is none; "C:\" for a file in
// a drive root).
std::wstring parentDirectory(const std::wstring& path);

// LoadLibraryExW with LOAD_WITH_ALTERED_SEARCH_PATH, the file's folder as the
// extra DLL search directory for the duration. On failure returns null with
// the loader's GetLastError in `error`.
HMODULE loadPluginLibrary(const std::wstring& path, DWORD& error);

}  // namespace ostrevane
