#include "xdg_folder.hpp"

#include <cstdlib>

namespace ostrevane::cli {

std::filesystem::path ostrevaneFolder(const char* variable, const char* fallback) {
    const char* chosen = std::getenv(variable);
    if (chosen != nullptr && chosen[0] == '/') return std::filesystem::path(chosen) / "ostrevane";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr && home[0] != '\0' ? home : "/tmp") / fallback / "ostrevane";
}

}  // namespace ostrevane::cli
