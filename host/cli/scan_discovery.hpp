// Finding plug-ins under folders: VST2 libraries (.dll), CLAP files (.clap)
// and VST3 modules and bundles (.vst3). A VST3 bundle is one plug-in, never a
// folder to look into.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ostrevane::cli {

struct PluginSearch {
    std::vector<std::filesystem::path> plugins;  // sorted, without repeats
    // What could not be looked into, one sentence each: a folder that cannot
    // be read, a symbolic link to nothing (an unmounted drive, a moved file).
    std::vector<std::string> skipped;
};

// Every plug-in under the roots, depth first; folders reached through
// symbolic links are searched too, each once. A root may itself be a
// plug-in. Throws CliError for a root that does not exist.
PluginSearch findPlugins(const std::vector<std::filesystem::path>& roots);

// Whether a name ends with ".dll", ".vst3" or ".clap", in any ASCII case.
bool hasPluginExtension(const std::filesystem::path& path);

}  // namespace ostrevane::cli
