// The tool's folders under the XDG base directories.
#pragma once

#include <filesystem>

namespace ostrevane::cli {

// $<variable>/ostrevane, or $HOME/<fallback>/ostrevane when the variable is
// unset or not absolute (the XDG rule); /tmp stands in for a missing HOME.
// E.g. ostrevaneFolder("XDG_CACHE_HOME", ".cache").
std::filesystem::path ostrevaneFolder(const char* variable, const char* fallback);

}  // namespace ostrevane::cli
