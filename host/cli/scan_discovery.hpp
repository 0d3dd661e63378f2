// Finding plug-ins under folders: VST2 libraries (.dll), CLAP files (.clap)
// and VST3 modules and bundles (.vst3). A VST3 bundle is one plug-in, never a
// folder to look into.
#pragma once

#include <filesystem>
#include <vector>

namespace ostrevane::cli {

// Every plug-in under the roots, depth first, sorted and without repeats. A
// root may itself be a plug-in. Folders that cannot be read are skipped.
// Throws CliError for a root that does not exist.
std::vector<std::filesystem::path> findPlugins(const std::vector<std::filesystem::path>& roots);

// Whether a name ends with ".dll", ".vst3" or ".clap", in any ASCII case.
bool hasPluginExtension(const std::filesystem::path& path);

}  // namespace ostrevane::cli
