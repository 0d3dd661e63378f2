// The Linux plug-in formats `ostrevane sync` wraps Windows plug-ins in (an
// LV2 bundle, a VST3 bundle, a CLAP file): where each one's wrappers go, what
// they are named, and how they are written, found and removed. Every wrapper
// is a copy of its format's small stub plus the description its core reads.
#pragma once

#include "plugin_list.hpp"

#include <bundle_description.hpp>
#include <wrapper_description.hpp>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ostrevane::cli {

enum class WrapperFormat { lv2, vst3, clap };
inline constexpr std::array kWrapperFormats{WrapperFormat::lv2, WrapperFormat::vst3, WrapperFormat::clap};

const char* formatName(WrapperFormat format);   // "lv2", as --formats takes it
const char* formatLabel(WrapperFormat format);  // "LV2"

// "lv2,vst3,clap", in any order; throws CliError naming what is not a format.
std::vector<WrapperFormat> parseFormats(const std::string& list);

// ~/.lv2, ~/.vst3, ~/.clap: where hosts look for a user's plug-ins.
std::filesystem::path defaultFolder(WrapperFormat format);

// The stub every wrapper of the format gets a copy of: the file named by
// OSTREVANE_<FORMAT>_WRAPPER, else beside the bridges of an installed tool,
// else in the build tree the tool came from. Throws CliError when there is none.
std::filesystem::path stubLibrary(WrapperFormat format);
// The core the stub's copies open, from the stub's folder. Throws CliError
// when it is missing.
std::filesystem::path coreLibraryBeside(WrapperFormat format, const std::filesystem::path& stub);

// "<folder>/ostrevane-<file name>-<hash of path and id>.lv2" (or .vst3, .clap).
std::filesystem::path wrapperPath(WrapperFormat format, const std::filesystem::path& folder,
                                  const ListedPlugin& plugin);
// Where a wrapper's description lies: inside a bundle, beside a CLAP file.
std::filesystem::path descriptionPath(WrapperFormat format, const std::filesystem::path& wrapper);

struct SyncedWrapper {
    std::filesystem::path path;
    wrapping::WrapperDescription description;
};
using WrapperKey = std::pair<std::filesystem::path, std::string>;  // the plug-in's path and id

// The wrappers this tool wrote in a folder, by the plug-in they wrap.
std::map<WrapperKey, SyncedWrapper> syncedWrappers(WrapperFormat format, const std::filesystem::path& folder);

// Written beside the old wrapper and renamed over it, so that a host scanning
// meanwhile sees one or the other, whole. `description` names the format's core.
void writeWrapper(WrapperFormat format, const std::filesystem::path& wrapper,
                  const lv2::BundleDescription& description, const std::filesystem::path& stub);
void removeWrapper(WrapperFormat format, const std::filesystem::path& wrapper);

}  // namespace ostrevane::cli
