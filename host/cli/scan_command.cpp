#include "scan_command.hpp"

#include "cli_error.hpp"
#include "interruption.hpp"
#include "scan_cache.hpp"
#include "scan_discovery.hpp"
#include "wine_environment.hpp"

#include <ostrevane/errors.hpp>
#include <ostrevane/probe.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace ostrevane::cli {
namespace fs = std::filesystem;

namespace {

struct ScanRow {
    fs::path path;
    CachedProbe probe;
    bool cached = false;
    bool answered = false;        // from the cache or from a probe that ran to its end
    bool withoutDisplay = false;  // probed with no X display at all
};

// "scanning 3/12" on standard error, only when it is a terminal.
class ScanProgress {
public:
    explicit ScanProgress(std::size_t total) : enabled_(isatty(STDERR_FILENO) != 0), total_(total) { draw(); }
    ~ScanProgress() {
        if (enabled_) std::fputs("\r\033[K", stderr);
    }
    void oneDone() {
        std::lock_guard lock(mutex_);
        ++done_;
        draw();
    }

private:
    void draw() {
        if (!enabled_ || total_ == 0) return;
        std::fprintf(stderr, "\rscanning: %zu of %zu plug-ins probed", done_, total_);
        std::fflush(stderr);
    }

    bool enabled_;
    std::size_t total_;
    std::size_t done_ = 0;
    std::mutex mutex_;
};

const char* architectureText(const std::optional<BridgeArch>& arch) { return arch ? architectureLabel(*arch) : "-"; }

// Why a probe found a plug-in unusable, from what the probe saw: no Windows
// library at all, else the loader's own last word ("vst3 load: no
// GetPluginFactory export"), else what a VST2 library lacks.
std::string unusableReason(const ProbeResult& result) {
    if (!result.arch)
        return result.format == PluginFormat::vst3 ? "no x86 or x86-64 Windows library in the bundle"
                                                   : "not an x86 or x86-64 Windows library";
    const auto said = [](const std::string& line) -> std::optional<std::string> {
        for (std::string_view tag : {"vst3 load: ", "clap load: "})
            if (line.starts_with(tag)) return line.substr(tag.size());
        return std::nullopt;
    };
    const auto isProgress = [](const std::string& step) {
        return step.starts_with("SUCCESS") || step.starts_with("identity") || step.starts_with("bus channels") ||
               step.starts_with("no editor") || (step.starts_with("LoadLibrary ") && !step.starts_with("LoadLibrary FAILED"));
    };
    for (auto line = result.log.rbegin(); line != result.log.rend(); ++line) {
        const auto step = said(*line);
        if (step && step->starts_with("SUCCESS")) return "it loads, but offers nothing to host";
        if (step && !isProgress(*step)) return *step;
    }
    if (result.format == PluginFormat::vst2)
        return "no VST2 entry point (VSTPluginMain or main), or it gave no valid plug-in";
    return "the bridge could not load it";
}

// Probes the rows that have no answer yet, `jobs` at a time, until a signal
// arrives. A signal ends the bridges of the probes under way, so what they
// return then says nothing about their plug-ins: those rows stay unanswered.
void probeAll(std::vector<ScanRow*>& pending, const ProbeOptions& options, unsigned jobs) {
    ScanProgress progress(pending.size());
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < pending.size() && interruptingSignal() == 0; i = next++) {
            ScanRow& row = *pending[i];
            CachedProbe probe{ProbeClass::unusable, row.probe.format, std::nullopt, {}};
            try {
                const ProbeResult result = probePlugin(row.path, options);
                probe = CachedProbe{result.probeClass, result.format, result.arch,
                                    result.probeClass == ProbeClass::unusable ? unusableReason(result) : ""};
                row.withoutDisplay = !result.hadDisplay;
            } catch (const Error& e) {
                probe.reason = std::string("the bridge could not be started for it: ") + e.what();
            }
            if (interruptingSignal() != 0) return;
            row.probe = probe;
            row.answered = true;
            progress.oneDone();
        }
    };
    std::vector<std::thread> workers;
    const unsigned count = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(pending.size())));
    for (unsigned i = 0; i < count; ++i) workers.emplace_back(worker);
    for (auto& thread : workers) thread.join();
}

struct ScanCounts {
    std::size_t probed = 0;
    std::size_t cached = 0;
    std::size_t unprobed = 0;  // left by an interruption
};

ScanCounts countsOf(const std::vector<ScanRow>& rows) {
    ScanCounts counts;
    for (const ScanRow& row : rows) {
        if (!row.answered) {
            ++counts.unprobed;
        } else if (row.cached) {
            ++counts.cached;
        } else {
            ++counts.probed;
        }
    }
    return counts;
}

// The rows with an answer; an interrupted scan leaves the others out.
void printTable(const std::vector<ScanRow>& rows, const ScanCounts& counts) {
    std::size_t pathWidth = 4;
    for (const ScanRow& row : rows) pathWidth = std::max(pathWidth, row.path.string().size());
    const int width = static_cast<int>(pathWidth);
    std::printf("%-*s  %-6s  %-6s  %s\n", width, "PATH", "FORMAT", "ARCH", "CLASS");
    for (const ScanRow& row : rows) {
        if (!row.answered) continue;
        std::printf("%-*s  %-6s  %-6s  %s\n", width, row.path.c_str(), formatName(row.probe.format),
                    architectureText(row.probe.arch), probeClassName(row.probe.probeClass));
    }
    for (const ScanRow& row : rows)
        if (row.answered && !row.probe.reason.empty())
            std::printf("unusable: %s: %s\n", row.path.c_str(), row.probe.reason.c_str());
    std::printf("%zu plug-in%s: %zu probed, %zu from the cache", rows.size(), rows.size() == 1 ? "" : "s",
                counts.probed, counts.cached);
    if (counts.unprobed != 0) std::printf(", %zu not probed", counts.unprobed);
    std::printf("\n");
}

void printJson(const std::vector<ScanRow>& rows, const ScanCounts& counts) {
    nlohmann::json plugins = nlohmann::json::array();
    for (const ScanRow& row : rows) {
        if (!row.answered) continue;
        plugins.push_back({{"path", row.path.string()},
                           {"format", formatName(row.probe.format)},
                           {"architecture", row.probe.arch ? nlohmann::json(architectureText(row.probe.arch))
                                                           : nlohmann::json(nullptr)},
                           {"class", probeClassName(row.probe.probeClass)},
                           {"reason", row.probe.reason.empty() ? nlohmann::json(nullptr) : nlohmann::json(row.probe.reason)},
                           {"cached", row.cached}});
    }
    const nlohmann::json report = {{"plugins", plugins},
                                   {"probed", counts.probed},
                                   {"cached", counts.cached},
                                   {"not_probed", counts.unprobed}};
    std::printf("%s\n", report.dump(2).c_str());
}

}  // namespace

ProbeOptions probeOptionsFor(double timeoutSeconds) {
    ProbeOptions probe;
    probe.wine = wineSetupFor(Architecture::x86_64);
    probe.timeout = std::chrono::milliseconds(static_cast<std::int64_t>(timeoutSeconds * 1000));
    try {
        probe.bridgeDir32 = wineSetupFor(Architecture::x86).bridgeDir;
    } catch (const CliError&) {
        // No 32-bit bridge or no 32-bit programs: such plug-ins are reported
        // as not runnable here by the probe itself.
    }
    return probe;
}

CLI::App* defineScan(CLI::App& app, ScanOptions& options) {
    CLI::App* cmd = app.add_subcommand(
        "scan",
        "Find the VST2, VST3 and CLAP plug-ins under folders and classify each as instrument, effect, unusable, "
        "crashed or hung, without showing their dialogs.");
    cmd->add_option("DIR", options.folders, "Folders to search (recursively); a plug-in path may be given too")
        ->required();
    cmd->add_option("--jobs", options.jobs, "Probes at a time (default: the number of cores)")
        ->check(CLI::Range(1u, 256u));
    cmd->add_option("--timeout", options.timeout, "Seconds a probe may take before the plug-in counts as hung")
        ->check(CLI::Range(1.0, 3600.0))
        ->capture_default_str();
    cmd->add_flag("--json", options.json, "Print the results as JSON on standard output");
    cmd->add_flag("--rescan", options.rescan, "Probe every plug-in again, ignoring the cache");
    cmd->footer("Answers are cached in $XDG_CACHE_HOME/ostrevane/scan.json (default ~/.cache/ostrevane) by path, "
                "size and modification time.");
    return cmd;
}

int runScan(const ScanOptions& options) {
    std::vector<fs::path> roots(options.folders.begin(), options.folders.end());
    std::vector<ScanRow> rows;
    const PluginSearch search = findPlugins(roots);
    for (const std::string& skipped : search.skipped) std::fprintf(stderr, "ostrevane: skipped %s\n", skipped.c_str());
    for (const fs::path& plugin : search.plugins) rows.push_back(ScanRow{plugin, {}, false});
    for (ScanRow& row : rows) row.probe.format = pluginFormatOf(row.path.string());

    ScanCache cache(ScanCache::defaultFile());
    std::vector<ScanRow*> pending;
    for (ScanRow& row : rows) {
        const auto stamp = stampOf(row.path);
        const auto known = stamp && !options.rescan ? cache.find(row.path, *stamp) : std::nullopt;
        if (known) {
            row.probe = *known;
            row.cached = true;
            row.answered = true;
        } else {
            pending.push_back(&row);
        }
    }

    if (!pending.empty()) {
        const ProbeOptions probe = probeOptionsFor(options.timeout);
        prepareWinePrefix(probe.wine, "nothing was probed");
        const unsigned jobs = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
        probeAll(pending, probe, jobs);
        bool withoutDisplay = false;
        for (const ScanRow* row : pending) {
            const auto stamp = stampOf(row->path);
            withoutDisplay = withoutDisplay || row->withoutDisplay;
            // A hang depends on the time limit and the machine's load, an answer given without a
            // display on whether the plug-in asked through a dialog: ask again next time.
            if (row->answered && stamp && row->probe.probeClass != ProbeClass::hung && !row->withoutDisplay)
                cache.store(row->path, *stamp, row->probe);
        }
        if (withoutDisplay)
            std::fprintf(stderr, "warning: no X display (DISPLAY is not set and no Xvfb could be started): a plug-in "
                                 "that asks through a dialog may be classed otherwise than on a desktop, so these "
                                 "answers are not cached\n");
        cache.save();
    }

    const ScanCounts counts = countsOf(rows);
    if (options.json) {
        printJson(rows, counts);
    } else {
        printTable(rows, counts);
    }
    if (counts.unprobed != 0) {
        throw Interrupted(interruptingSignal(), std::to_string(counts.unprobed) + " of " +
                                                    std::to_string(rows.size()) +
                                                    " plug-ins were not probed; scan again to probe them");
    }
    return static_cast<int>(ExitCode::ok);
}

}  // namespace ostrevane::cli
