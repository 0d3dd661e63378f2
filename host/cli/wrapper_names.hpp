// Names `ostrevane sync` derives from a listed plug-in: stable across runs,
// safe in file names and URIs.
#pragma once

#include "plugin_list.hpp"

#include <string>

namespace ostrevane::cli {

// Lower-case letters and digits, other runs of characters as one '-';
// "plugin" when nothing is left.
std::string slug(const std::string& text);

// Eight hex digits of the plug-in's path and id (FNV-1a).
std::string shortHash(const ListedPlugin& plugin);

}  // namespace ostrevane::cli
