// Rewriting the tool's own records (the plug-in list, the scan cache, what
// the last sync met) so that a reader, or a tool stopped half-way, sees the
// old file or the new one, whole.
#pragma once

#include <filesystem>
#include <string>

namespace ostrevane::cli {

// Writes `text` to a temporary file beside `file` and renames it over `file`,
// creating the folder first. False when that fails; nothing is left behind.
bool replaceFile(const std::filesystem::path& file, const std::string& text);

}  // namespace ostrevane::cli
