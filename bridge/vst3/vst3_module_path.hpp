// Where the library of a VST3 plug-in is: a bundle folder or a single file.
// Used by the loader and by probe mode. Any thread.
#pragma once

#include <string>

namespace ostrevane {

// For a bundle folder: Contents/<architecture folder>/<bundle stem>.vst3 when
// that is a file, else the first file in that folder whose name ends in
// ".vst3" (any ASCII case). A regular file is its own library. Empty when
// there is no library.
std::wstring resolveVst3Module(const std::wstring& path);

}  // namespace ostrevane
