#include "sync_command.hpp"

#include "cli_error.hpp"
#include "plugin_list.hpp"
#include "plugin_session.hpp"
#include "scan_cache.hpp"
#include "scan_command.hpp"
#include "wine_environment.hpp"

#include <bundle_description.hpp>

#include <ostrevane/errors.hpp>
#include <ostrevane/probe.hpp>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

namespace ostrevane::cli {
namespace fs = std::filesystem;
using lv2::BundleDescription;

namespace {

constexpr std::uint32_t kSyncRate = 48000;
constexpr std::uint32_t kSyncBlock = 2048;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

fs::path lv2Folder(const SyncOptions& options) {
    if (!options.lv2Dir.empty()) return fs::absolute(options.lv2Dir);
    const std::string home = env("HOME");
    return fs::path(home.empty() ? "/tmp" : home) / ".lv2";
}

// The wrapper every bundle gets a copy of: OSTREVANE_LV2_WRAPPER, else beside
// the bridges of an installed tool, else the build tree the tool came from.
fs::path wrapperLibrary() {
    std::vector<fs::path> candidates;
    if (std::string chosen = env("OSTREVANE_LV2_WRAPPER"); !chosen.empty()) {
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

// The core the wrapper's copies open, from the folder the wrapper came from.
fs::path coreLibraryBeside(const fs::path& wrapper) {
    const fs::path core = fs::absolute(wrapper).parent_path() / lv2::kCoreLibrary;
    if (!fs::is_regular_file(core))
        throw CliError("cannot find " + core.string() + ", which the LV2 wrapper " + wrapper.string() + " needs");
    return core;
}

ListedPlugin listed(const std::string& path, const std::string& pluginId) {
    return ListedPlugin{fs::absolute(path).lexically_normal(), pluginId};
}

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
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : plugin.path.string() + "\t" + plugin.pluginId) hash = (hash ^ c) * 16777619u;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

std::string bundleName(const ListedPlugin& plugin) {
    fs::path path = plugin.path;
    if (path.filename().empty()) path = path.parent_path();
    return "ostrevane-" + slug(path.stem().string()) + "-" + shortHash(plugin) + ".lv2";
}

// The identity names the plug-in wherever its file lives, so a project keeps
// finding it after the file moves. A VST2 id is four characters that
// different plug-ins share now and then: its name goes with it.
std::string uriOf(const PluginIdentity& identity, const ListedPlugin& plugin) {
    const std::string kind = slug(kindName(identity.kind));
    if (identity.id.empty()) return "urn:ostrevane:" + kind + ":file:" + shortHash(plugin);
    if (identity.kind == PluginKind::vst2) return "urn:ostrevane:vst2:" + identity.id + ":" + slug(identity.name);
    return "urn:ostrevane:" + kind + ":" + slug(identity.id);
}

// The bundles this tool wrote in a folder, by the plug-in they wrap.
std::map<std::pair<fs::path, std::string>, std::pair<fs::path, BundleDescription>> syncedBundles(const fs::path& dir) {
    std::map<std::pair<fs::path, std::string>, std::pair<fs::path, BundleDescription>> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory(ec) || !name.starts_with("ostrevane-") || !name.ends_with(".lv2")) continue;
        try {
            BundleDescription description = lv2::readDescription(entry.path());
            auto key = std::make_pair(description.pluginPath, description.pluginId);
            found.emplace(std::move(key), std::make_pair(entry.path(), std::move(description)));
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
    d.uri = uriOf(session.identity(), plugin);
    d.name = session.identity().name;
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
    d.inputs = takesAudio ? static_cast<std::uint32_t>(std::max(0, session.instance().inputs())) : 0;
    d.outputs = static_cast<std::uint32_t>(std::max(0, session.instance().outputs()));
    d.instrument = probeClass == ProbeClass::instrument;
    d.editor = session.instance().hasEditor();
    d.parameters = session.instance().parameters();
    return d;
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw CliError("cannot write " + file.string());
}

// Written beside the old bundle and renamed over it, so a host scanning
// meanwhile sees one or the other, whole.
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

std::string plural(std::size_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace

SyncCommands defineSyncCommands(CLI::App& app, SyncOptions& o) {
    SyncCommands commands;
    commands.add = app.add_subcommand("add", "Add Windows plug-ins to the list that `sync` makes LV2 plug-ins of.");
    commands.add->add_option("PATH", o.paths, "Plug-in files (VST2 .dll, .vst3, .clap)")->required();
    commands.add->add_option("--plugin-id", o.pluginId, "Which plug-in of a file that holds several");
    commands.remove = app.add_subcommand("remove", "Remove plug-ins from the list (the next sync removes their bundles).");
    commands.remove->add_option("PATH", o.paths, "Plug-in files as they were added")->required();
    commands.remove->add_option("--plugin-id", o.pluginId, "Which plug-in of a file that holds several");
    commands.sync = app.add_subcommand("sync", "Write an LV2 bundle for every listed plug-in that can be used.");
    commands.status = app.add_subcommand("status", "Show the listed plug-ins: synced, stale, not synced or broken.");
    for (CLI::App* command : {commands.sync, commands.status})
        command->add_option("--lv2-dir", o.lv2Dir, "Where the LV2 bundles go (default: ~/.lv2)");
    commands.sync->add_option("--timeout", o.timeout, "Seconds a probe may take before the plug-in counts as hung")
        ->check(CLI::Range(1.0, 3600.0))
        ->capture_default_str();
    for (CLI::App* command : {commands.add, commands.remove, commands.sync, commands.status})
        command->footer("The list is $XDG_CONFIG_HOME/ostrevane/plugins.list (default ~/.config/ostrevane).");
    return commands;
}

int runAdd(const SyncOptions& o) {
    PluginList list(PluginList::defaultFile());
    for (const std::string& path : o.paths) {
        inspectPlugin(path);  // a missing file or no plug-in at all is said now, not at sync
        const ListedPlugin plugin = listed(path, o.pluginId);
        std::printf("%s %s\n", list.add(plugin) ? "added" : "already listed:", plugin.path.c_str());
    }
    list.save();
    return static_cast<int>(ExitCode::ok);
}

int runRemove(const SyncOptions& o) {
    PluginList list(PluginList::defaultFile());
    for (const std::string& path : o.paths) {
        const ListedPlugin plugin = listed(path, o.pluginId);
        if (!list.remove(plugin)) throw CliError(plugin.path.string() + " is not in the list (see `ostrevane status`)");
        std::printf("removed %s\n", plugin.path.c_str());
    }
    list.save();
    return static_cast<int>(ExitCode::ok);
}

int runSync(const SyncOptions& o) {
    const PluginList list(PluginList::defaultFile());
    const fs::path dir = lv2Folder(o);
    fs::create_directories(dir);
    const fs::path wrapper = wrapperLibrary();
    const fs::path core = coreLibraryBeside(wrapper);
    auto bundles = syncedBundles(dir);
    const ProbeOptions probeOptions = probeOptionsFor(o.timeout);
    ensureWinePrefix(probeOptions.wine);
    std::size_t synced = 0;
    std::size_t skipped = 0;
    for (const ListedPlugin& plugin : list.plugins()) {
        const fs::path bundle = dir / bundleName(plugin);
        const auto old = bundles.find({plugin.path, plugin.pluginId});
        const fs::path oldBundle = old != bundles.end() ? old->second.first : fs::path();
        if (old != bundles.end()) bundles.erase(old);
        std::string problem;
        try {
            const ProbeResult probe = probePlugin(plugin.path, probeOptions);
            if (probe.probeClass == ProbeClass::instrument || probe.probeClass == ProbeClass::effect) {
                const BundleDescription d = describeForLv2(plugin, probe.probeClass, core);
                writeBundle(bundle, d, wrapper);
                if (!oldBundle.empty() && oldBundle != bundle) fs::remove_all(oldBundle);
                std::printf("synced %s -> %s (%s %s, %u in, %u out, %s)\n", plugin.path.c_str(), bundle.c_str(),
                            d.kind.c_str(), probeClassName(probe.probeClass), d.inputs, d.outputs,
                            plural(d.parameters.size(), "parameter").c_str());
                ++synced;
                continue;
            }
            problem = probeClassName(probe.probeClass);
        } catch (const std::exception& e) {
            problem = e.what();
        }
        // A bundle that would load a broken plug-in into someone's session goes.
        if (!oldBundle.empty()) fs::remove_all(oldBundle);
        std::printf("not synced %s: %s\n", plugin.path.c_str(), problem.c_str());
        ++skipped;
    }
    for (const auto& [key, bundle] : bundles) {
        fs::remove_all(bundle.first);
        std::printf("removed %s (no longer listed)\n", bundle.first.c_str());
    }
    std::printf("%s: %zu synced, %zu not synced\n", plural(list.plugins().size(), "plug-in").c_str(), synced, skipped);
    return static_cast<int>(skipped == 0 ? ExitCode::ok : ExitCode::failure);
}

int runStatus(const SyncOptions& o) {
    const PluginList list(PluginList::defaultFile());
    const auto bundles = syncedBundles(lv2Folder(o));
    if (list.plugins().empty()) std::printf("no plug-ins listed; add some with `ostrevane add PATH`\n");
    for (const ListedPlugin& plugin : list.plugins()) {
        const auto stamp = stampOf(plugin.path);
        const auto found = bundles.find({plugin.path, plugin.pluginId});
        std::string state;
        if (!stamp) {
            state = "broken (the file is gone)";
        } else if (found == bundles.end()) {
            state = "not synced";
        } else if (const fs::path& core = found->second.second.coreLibrary; !fs::is_regular_file(core)) {
            state = "broken (the LV2 wrapper's " + core.string() + " is gone; run ostrevane sync)";
        } else if (found->second.second.fileSize != stamp->size || found->second.second.fileTime != stamp->modified) {
            state = "stale (the file changed; run ostrevane sync)";
        } else {
            state = "synced " + found->second.first.string();
        }
        std::printf("%s%s%s: %s\n", plugin.path.c_str(), plugin.pluginId.empty() ? "" : " ",
                    plugin.pluginId.c_str(), state.c_str());
    }
    return static_cast<int>(ExitCode::ok);
}

}  // namespace ostrevane::cli
