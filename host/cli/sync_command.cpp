#include "sync_command.hpp"

#include "cli_error.hpp"
#include "interruption.hpp"
#include "lv2_bundles.hpp"
#include "plugin_list.hpp"
#include "plugin_session.hpp"
#include "scan_cache.hpp"
#include "scan_command.hpp"
#include "sync_problems.hpp"
#include "wine_environment.hpp"

#include <ostrevane/errors.hpp>
#include <ostrevane/probe.hpp>
#include <ostrevane/wine.hpp>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

namespace ostrevane::cli {
namespace fs = std::filesystem;

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

fs::path lv2Folder(const SyncOptions& options) {
    if (!options.lv2Dir.empty()) return fs::absolute(options.lv2Dir);
    const std::string home = env("HOME");
    return fs::path(home.empty() ? "/tmp" : home) / ".lv2";
}

ListedPlugin listed(const std::string& path, const std::string& pluginId) {
    return ListedPlugin{fs::absolute(path).lexically_normal(), pluginId};
}

std::string plural(std::size_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

fs::file_time_type modifiedOr(const fs::path& file, fs::file_time_type fallback) {
    std::error_code ec;
    const auto time = fs::last_write_time(file, ec);
    return ec ? fallback : time;
}

// What sync made of a plug-in earlier stays as it is when it was made from
// the plug-in's file as it is now, by this build of the tool: written after
// the tool's pieces it uses (`toolFiles`) were built or installed.
bool stillCurrent(const FileStamp& madeFrom, const FileStamp& now, const fs::path& made,
                  const std::vector<fs::path>& toolFiles) {
    if (!(madeFrom == now)) return false;
    const auto madeAt = modifiedOr(made, fs::file_time_type::min());
    for (const fs::path& file : toolFiles)
        if (modifiedOr(file, fs::file_time_type::max()) > madeAt) return false;
    return true;
}

// The bundle also names the Wine, prefix, bridge and core that a sync would
// name now.
bool bundleIsCurrent(const SyncedBundle& bundle, const FileStamp& now, const fs::path& wrapper, const fs::path& core) {
    const lv2::BundleDescription& d = bundle.description;
    if (d.coreLibrary != core) return false;
    try {
        const WineSetup wine = wineSetupFor(d.arch == BridgeArch::i386 ? Architecture::x86 : Architecture::x86_64);
        if (wine.wine64 != d.wine64 || wine.prefix != d.prefix || wine.bridgeDir != d.bridgeDir) return false;
    } catch (const CliError&) {
        return false;  // the probe says what is missing
    }
    return stillCurrent(FileStamp{d.fileSize, d.fileTime}, now, bundle.folder / lv2::kDescriptionFile,
                        {wrapper, core});
}

// How one listed plug-in came out of a sync.
enum class Outcome { synced, unchanged, notSynced, interrupted };

struct SyncContext {
    const SyncOptions& options;
    fs::path dir;
    fs::path wrapper;
    fs::path core;
    std::optional<ProbeOptions> probeOptions;  // made when the first plug-in needs a probe

    const ProbeOptions& probe() {
        if (!probeOptions) {
            probeOptions = probeOptionsFor(options.timeout);
            prepareWinePrefix(probeOptions->wine, "no bundle was changed");
        }
        return *probeOptions;
    }
};

// Syncs one plug-in. Whatever stops it (a missing file, a failed probe or
// load, a signal) leaves its last good bundle as it was: a project that uses
// the plug-in must not lose it to an unmounted drive or a Ctrl-C.
Outcome syncOne(SyncContext& context, const ListedPlugin& plugin, const std::optional<SyncedBundle>& old,
                SyncProblems& problems) {
    const auto stamp = stampOf(plugin.path);
    const std::string kept = old ? "; its last good bundle " + old->folder.string() + " stays" : "";
    if (!stamp) {
        problems.forget(plugin);  // `status` sees a missing file itself
        std::printf("not synced %s: the file is gone%s\n", plugin.path.c_str(), kept.c_str());
        return Outcome::notSynced;
    }
    if (old && !context.options.rescan && bundleIsCurrent(*old, *stamp, context.wrapper, context.core)) {
        problems.forget(plugin);
        std::printf("unchanged %s -> %s\n", plugin.path.c_str(), old->folder.c_str());
        return Outcome::unchanged;
    }
    std::string problem;
    try {
        const ProbeResult probe = probePlugin(plugin.path, context.probe());
        if (interruptingSignal() != 0) return Outcome::interrupted;
        if (probe.probeClass == ProbeClass::instrument || probe.probeClass == ProbeClass::effect) {
            const lv2::BundleDescription d = describeForLv2(plugin, probe.probeClass, context.core);
            const fs::path bundle = context.dir / bundleName(plugin);
            writeBundle(bundle, d, context.wrapper);
            if (old && old->folder != bundle) fs::remove_all(old->folder);
            problems.forget(plugin);
            std::printf("synced %s -> %s (%s %s, %u in, %u out, %s)\n", plugin.path.c_str(), bundle.c_str(),
                        d.kind.c_str(), probeClassName(probe.probeClass), d.inputs, d.outputs,
                        plural(d.parameters.size(), "parameter").c_str());
            return Outcome::synced;
        }
        problem = probeClassName(probe.probeClass);
    } catch (const Interrupted&) {
        return Outcome::interrupted;
    } catch (const std::exception& e) {
        // A signal ends the bridges, which then fail in their own words.
        if (interruptingSignal() != 0) return Outcome::interrupted;
        problem = e.what();
    }
    problems.record(plugin, *stamp, problem);
    std::printf("not synced %s: %s%s\n", plugin.path.c_str(), problem.c_str(), kept.c_str());
    return Outcome::notSynced;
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
    commands.sync = app.add_subcommand(
        "sync",
        "Write an LV2 bundle for every listed plug-in that can be used. Only plug-ins whose file changed are probed "
        "again; one that is missing or fails keeps its last good bundle.");
    commands.status = app.add_subcommand("status", "Show the listed plug-ins: synced, stale, not synced or broken.");
    for (CLI::App* command : {commands.sync, commands.status})
        command->add_option("--lv2-dir", o.lv2Dir, "Where the LV2 bundles go (default: ~/.lv2)");
    commands.sync->add_option("--timeout", o.timeout, "Seconds a probe may take before the plug-in counts as hung")
        ->check(CLI::Range(1.0, 3600.0))
        ->capture_default_str();
    commands.sync->add_flag("--rescan", o.rescan, "Probe every plug-in again, also those whose bundle is current");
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
    SyncContext context{o, lv2Folder(o), wrapperLibrary(), {}, std::nullopt};
    context.core = coreLibraryBeside(context.wrapper);
    fs::create_directories(context.dir);
    auto bundles = syncedBundles(context.dir);
    SyncProblems problems(SyncProblems::defaultFile());
    std::map<Outcome, std::size_t> counts;
    for (const ListedPlugin& plugin : list.plugins()) {
        std::optional<SyncedBundle> old;
        if (auto found = bundles.extract(std::make_pair(plugin.path, plugin.pluginId))) old = std::move(found.mapped());
        const Outcome outcome = interruptingSignal() != 0 ? Outcome::interrupted
                                                          : syncOne(context, plugin, old, problems);
        ++counts[outcome];
    }
    const std::size_t synced = counts[Outcome::synced] + counts[Outcome::unchanged];
    std::string summary = plural(list.plugins().size(), "plug-in") + ": " + std::to_string(synced) + " synced";
    if (counts[Outcome::unchanged] != 0) summary += " (" + std::to_string(counts[Outcome::unchanged]) + " unchanged)";
    summary += ", " + std::to_string(counts[Outcome::notSynced]) + " not synced";
    if (const std::size_t left = counts[Outcome::interrupted]; left != 0) {
        problems.save();
        std::printf("%s, %zu not finished\n", summary.c_str(), left);
        throw Interrupted(interruptingSignal(), "the sync stopped with " + plural(left, "plug-in") +
                                                    " not finished; their bundles, and those of plug-ins no "
                                                    "longer listed, are as they were");
    }
    for (const auto& [key, bundle] : bundles) {
        fs::remove_all(bundle.folder);
        std::printf("removed %s (no longer listed)\n", bundle.folder.c_str());
    }
    problems.keepOnly(list.plugins());
    problems.save();
    std::printf("%s\n", summary.c_str());
    return static_cast<int>(counts[Outcome::notSynced] == 0 ? ExitCode::ok : ExitCode::failure);
}

int runStatus(const SyncOptions& o) {
    const PluginList list(PluginList::defaultFile());
    const auto bundles = syncedBundles(lv2Folder(o));
    const SyncProblems problems(SyncProblems::defaultFile());
    if (list.plugins().empty()) std::printf("no plug-ins listed; add some with `ostrevane add PATH`\n");
    for (const ListedPlugin& plugin : list.plugins()) {
        const auto stamp = stampOf(plugin.path);
        const auto found = bundles.find({plugin.path, plugin.pluginId});
        const SyncedBundle* bundle = found != bundles.end() ? &found->second : nullptr;
        const auto problem = stamp ? problems.find(plugin, *stamp) : std::nullopt;
        const std::string why = problem ? "the last sync could not use it: " + *problem : "";
        const std::string kept = bundle ? "its last good bundle " + bundle->folder.string() + " stays" : "";
        std::string state;
        if (!stamp) {
            state = "broken (the file is gone" + (bundle ? "; " + kept : "") + ")";
        } else if (!bundle) {
            state = problem ? "not synced (" + why + ")" : "not synced";
        } else if (const fs::path& core = bundle->description.coreLibrary; !fs::is_regular_file(core)) {
            state = "broken (the LV2 wrapper's " + core.string() + " is gone; run ostrevane sync)";
        } else if (!(FileStamp{bundle->description.fileSize, bundle->description.fileTime} == *stamp)) {
            state = problem ? "stale (" + why + "; " + kept + ")" : "stale (the file changed; run ostrevane sync)";
        } else {
            state = "synced " + bundle->folder.string();
        }
        std::printf("%s%s%s: %s\n", plugin.path.c_str(), plugin.pluginId.empty() ? "" : " ",
                    plugin.pluginId.c_str(), state.c_str());
    }
    return static_cast<int>(ExitCode::ok);
}

}  // namespace ostrevane::cli
