#include "wrapper_names.hpp"

#include <cctype>
#include <cstdint>
#include <cstdio>

namespace ostrevane::cli {

std::string slug(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            out += static_cast<char>(std::tolower(c));
        } else if (!out.empty() && out.back() != '-') {
            out += '-';
        }
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out.empty() ? "plugin" : out;
}

std::string shortHash(const ListedPlugin& plugin) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : plugin.path.string() + "\t" + plugin.pluginId) hash = (hash ^ c) * 16777619u;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

}  // namespace ostrevane::cli
