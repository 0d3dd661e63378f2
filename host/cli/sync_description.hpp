// What `ostrevane sync` learns of a listed plug-in for its wrappers: loaded
// in a bridge, it is described once (buses, parameters, identity, the Wine it
// runs in), and every format's wrapper carries that description.
#pragma once

#include "plugin_list.hpp"
#include "state_file.hpp"

#include <bundle_description.hpp>

#include <ostrevane/probe.hpp>

#include <string>

namespace ostrevane::cli {

// The plug-in's LV2 URI, from its identity, so that a project keeps finding
// it after its file moves: "urn:ostrevane:vst2:<id>:<name>" (a VST2 id is
// four characters that different plug-ins share now and then),
// "urn:ostrevane:vst3:<class id>", "urn:ostrevane:clap:<id>", or by the
// file's path and id when the bridge named no identity. The 32-bit and 64-bit
// builds of one plug-in share their identity but are two LV2 plug-ins, which
// hosts tell apart by URI only: the 32-bit one's ends in ":x86". The 64-bit
// one keeps the URI it always had, which projects store.
std::string lv2UriOf(const PluginIdentity& identity, const ListedPlugin& plugin, BridgeArch arch);

// Loads the plug-in in a bridge and describes it, its LV2 URI included; the
// format and core are each wrapper's own. Throws CliError (Interrupted on a
// signal) when it cannot be loaded.
lv2::BundleDescription describeForSync(const ListedPlugin& plugin, ProbeClass probeClass);

}  // namespace ostrevane::cli
