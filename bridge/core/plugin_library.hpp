// Loading a plug-in's library so that the DLLs beside it are found. Command
// thread (or the probe's main thread), inside the caller's crash guard.
#pragma once

#include <windows.h>

#include <string>

namespace ostrevane {

// The folder part of a DOS or Unix path ("C:\" for "C:\x.dll"; empty without
// a separator).
std::wstring parentDirectory(const std::wstring& path);

// LoadLibraryExW with the library's own folder searched first for its
// dependencies. Null on failure, with GetLastError's value in `error`.
HMODULE loadPluginLibrary(const std::wstring& path, DWORD& error);

}  // namespace ostrevane
