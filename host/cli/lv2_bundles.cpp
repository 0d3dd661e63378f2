/*
 * Makes LV2 bundles out of listed plug-ins and finds them again later. A caller locates the
 * wrapper and the core beside it, has the plug-in loaded and described, and then writes the
 * description, its Turtle files and a copy of the wrapper into a folder with a derived name.
 * Reading back relies on that name's prefix and suffix and on the description file inside. Names
 * and URIs are computed from the plug-in alone, so a repeated sync arrives at the same ones.
 */
#include "lv2_bundles.hpp"

#include "cli_error.hpp"
#include "plugin_session.hpp"
#include "scan_cache.hpp"
#include "wine_environment.hpp"

#include <ostrevane/errors.hpp>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace ostrevane::cli {
namespace fs = std::filesystem;
using lv2::BundleDescription;

namespace {

constexpr std::uint32_t kSyncRate = 48000;
constexpr std::uint32_t kSyncBlock = 2048;

// Lower-cases letters and digits and turns each run of other characters into one hyphen, with none
// at either end: "Foo (Pro) 2!" becomes "foo-pro-2". Text with nothing usable gives "plugin", so a
// name or URI part is never empty. The loop takes unsigned char because std::isalnum is undefined
// for negative values.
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

// Stable across runs: FNV-1a of the path and id.
std::string shortHash(const ListedPlugin& plugin) {
    // The tab keeps path and id apart, so that moving a character from one to the other changes
    // the hash. Bundle names and the URIs of plug-ins without identity contain this value; another
    // hash would rename them all.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : plugin.path.string() + "\t" + plugin.pluginId) hash = (hash ^ c) * 16777619u;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // One check covers a file that did not open as well as a failed write, since the stream keeps
    // its failed state until here.
    if (!out.flush()) throw CliError("cannot write " + file.string());
}

}  // namespace

std::string lv2UriOf(const PluginIdentity& identity, const ListedPlugin& plugin, BridgeArch arch) {
    const std::string kind = slug(kindName(identity.kind));
    std::string uri;
    if (identity.id.empty()) {
        // With no identity the path stands in, so this URI changes when the file moves.
        uri = "urn:ostrevane:" + kind + ":file:" + shortHash(plugin);
    } else if (identity.kind == PluginKind::vst2) {
        uri = "urn:ostrevane:vst2:" + identity.id + ":" + slug(identity.name);
    } else {
        uri = "urn:ostrevane:" + kind + ":" + slug(identity.id);
    }
    return arch == BridgeArch::i386 ? uri + ":x86" : uri;
}

fs::path wrapperLibrary() {
    std::vector<fs::path> candidates;
    // A path set here is the only candidate: if it names no file, the search fails instead of
    // falling back. An empty value counts as unset.
    if (const char* chosen = std::getenv("OSTREVANE_LV2_WRAPPER"); chosen != nullptr && chosen[0] != '\0') {
        candidates.push_back(chosen);
    } else {
        if (const fs::path installed = installedLibraryFolder(); !installed.empty())
            candidates.push_back(installed / lv2::kWrapperLibrary);
        candidates.push_back(OSTREVANE_BUILD_LV2_WRAPPER);
    }
    for (const fs::path& candidate : candidates)
        if (fs::is_regular_file(candidate)) return candidate;
    throw CliError(std::string("cannot find the LV2 wrapper ") + lv2::kWrapperLibrary +
                   "; set OSTREVANE_LV2_WRAPPER to the file");
}

fs::path coreLibraryBeside(const fs::path& wrapper) {
    // Made absolute first, because a bare file name has no parent path, and because the result is
    // stored in the bundle, where the current folder of this run means nothing.
    const fs::path core = fs::absolute(wrapper).parent_path() / lv2::kCoreLibrary;
    if (!fs::is_regular_file(core))
        throw CliError("cannot find " + core.string() + ", which the LV2 wrapper " + wrapper.string() + " needs");
    return core;
}

std::string bundleName(const ListedPlugin& plugin) {
    fs::path path = plugin.path;
    // A path ending in a slash has an empty file name: "/p/Foo.vst3/" is cut to "/p/Foo.vst3",
    // whose stem is "Foo". The hash still takes the path as listed.
    if (path.filename().empty()) path = path.parent_path();
    return "ostrevane-" + slug(path.stem().string()) + "-" + shortHash(plugin) + ".lv2";
}

std::map<std::pair<fs::path, std::string>, SyncedBundle> syncedBundles(const fs::path& dir) {
    std::map<std::pair<fs::path, std::string>, SyncedBundle> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory(ec) || !name.starts_with("ostrevane-") || !name.ends_with(".lv2")) continue;
        try {
            BundleDescription description = lv2::readDescription(entry.path());
            auto key = std::make_pair(description.pluginPath, description.pluginId);
            // The key is copied out before the description is moved from. If two folders wrap the
            // same plug-in, the first one visited stays, and directory order is unspecified.
            found.emplace(std::move(key), SyncedBundle{entry.path(), std::move(description)});
        } catch (const Error&) {
            // Not one of ours, or broken beyond reading: left alone.
        }
    }
    return found;
}

BundleDescription describeForLv2(const ListedPlugin& plugin, ProbeClass probeClass, const fs::path& core) {
    PluginSession session(plugin.path.string(), plugin.pluginId, kSyncRate, kSyncBlock);
    const WineSetup wine = wineSetupFor(session.binary().arch);
    BundleDescription d;
    d.format = lv2::kFormat;
    d.uri = lv2UriOf(session.identity(), plugin, wine.arch);
    d.name = session.identity().name;
    d.identity = session.identity().id;
    d.pluginPath = plugin.path;
    d.pluginId = plugin.pluginId;
    d.kind = kindName(session.binary().kind);
    d.arch = wine.arch;
    d.wine64 = wine.wine64;
    d.prefix = wine.prefix;
    d.bridgeDir = wine.bridgeDir;
    d.coreLibrary = core;
    if (const auto stamp = stampOf(plugin.path)) {
        d.fileSize = stamp->size;
        d.fileTime = stamp->modified;
    }
    // The blocks always carry a stereo input; a plug-in without one (an
    // instrument) gets no audio input ports.
    const AudioBuses buses = session.instance().audioBuses();
    const bool takesAudio = buses.mainInputs > 0 || buses.sidechainInputs > 0;
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // port count.
    d.inputs = takesAudio ? static_cast<std::uint32_t>(std::max(0, session.instance().inputs())) : 0;
    d.outputs = static_cast<std::uint32_t>(std::max(0, session.instance().outputs()));
    d.instrument = probeClass == ProbeClass::instrument;
    d.editor = session.instance().hasEditor();
    d.parameters = session.instance().parameters();
    return d;
}

// Everything is written to the ".new" folder first, so an error on the way leaves the old bundle
// in place. Remains of an earlier attempt are cleared at the start, and syncedBundles ignores them
// because their name does not end in ".lv2". The old folder goes just before the rename, which
// cannot replace a directory that has content.
void writeBundle(const fs::path& bundle, const BundleDescription& d, const fs::path& wrapper) {
    const fs::path fresh = bundle.string() + ".new";
    std::error_code ec;
    fs::remove_all(fresh, ec);
    fs::create_directories(fresh);
    writeText(fresh / "manifest.ttl", lv2::manifestTurtle(d));
    writeText(fresh / "plugin.ttl", lv2::pluginTurtle(d));
    writeText(fresh / lv2::kDescriptionFile, lv2::describe(d));
    fs::copy_file(wrapper, fresh / lv2::kWrapperLibrary, fs::copy_options::overwrite_existing);
    fs::remove_all(bundle, ec);
    fs::rename(fresh, bundle);
}

}  // namespace ostrevane::cli
