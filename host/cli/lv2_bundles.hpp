// The LV2 bundles `ostrevane sync` makes of listed plug-ins: where their
// pieces come from, what they are named and identified by, and how they are
// written and found again.
#pragma once

#include "plugin_list.hpp"
#include "state_file.hpp"

#include <bundle_description.hpp>

#include <ostrevane/probe.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace ostrevane::cli {

// The wrapper every bundle gets a copy of: OSTREVANE_LV2_WRAPPER, else beside
// the bridges of an installed tool, else the build tree the tool came from.
// Throws CliError when there is none.
std::filesystem::path wrapperLibrary();

// The core the wrapper's copies open, from the folder the wrapper came from.
// Throws CliError when it is missing.
std::filesystem::path coreLibraryBeside(const std::filesystem::path& wrapper);

// "ostrevane-<file name>-<hash of path and id>.lv2".
std::string bundleName(const ListedPlugin& plugin);

// The plug-in's LV2 URI, from its identity, so that a project keeps finding
// it after its file moves: "urn:ostrevane:vst2:<id>:<name>" (a VST2 id is
// four characters that different plug-ins share now and then),
// "urn:ostrevane:vst3:<class id>", "urn:ostrevane:clap:<id>", or by the
// file's path and id when the bridge named no identity. The 32-bit and 64-bit
// builds of one plug-in share their identity but are two LV2 plug-ins, which
// hosts tell apart by URI only: the 32-bit one's ends in ":x86". The 64-bit
// one keeps the URI it always had, which projects store.
std::string lv2UriOf(const PluginIdentity& identity, const ListedPlugin& plugin, BridgeArch arch);

struct SyncedBundle {
    std::filesystem::path folder;
    lv2::BundleDescription description;
};

// The bundles this tool wrote in a folder, by the plug-in (path, id) they wrap.
std::map<std::pair<std::filesystem::path, std::string>, SyncedBundle> syncedBundles(const std::filesystem::path& dir);

// Loads the plug-in in a bridge and describes the bundle for it. Throws
// CliError (Interrupted on a signal) when it cannot be loaded.
lv2::BundleDescription describeForLv2(const ListedPlugin& plugin, ProbeClass probeClass,
                                      const std::filesystem::path& core);

// Written beside the old bundle and renamed over it, so a host scanning
// meanwhile sees one or the other, whole.
void writeBundle(const std::filesystem::path& bundle, const lv2::BundleDescription& description,
                 const std::filesystem::path& wrapper);

}  // namespace ostrevane::cli
