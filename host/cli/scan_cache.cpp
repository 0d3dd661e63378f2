#include "scan_cache.hpp"

#include "cli_error.hpp"
#include "replace_file.hpp"
#include "xdg_folder.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <system_error>

namespace ostrevane::cli {
namespace fs = std::filesystem;

namespace {

constexpr int kFormatVersion = 1;

std::optional<ProbeClass> probeClassNamed(const std::string& name) {
    for (ProbeClass c : {ProbeClass::instrument, ProbeClass::effect, ProbeClass::unusable, ProbeClass::crashed,
                         ProbeClass::hung, ProbeClass::cannotRun32Bit}) {
        if (name == probeClassName(c)) return c;
    }
    return std::nullopt;
}

std::optional<PluginFormat> formatNamed(const std::string& name) {
    for (PluginFormat f : {PluginFormat::vst2, PluginFormat::vst3, PluginFormat::clap}) {
        if (name == formatName(f)) return f;
    }
    return std::nullopt;
}

std::optional<BridgeArch> archNamed(const std::string& name) {
    for (BridgeArch arch : {BridgeArch::i386, BridgeArch::x86_64}) {
        if (name == architectureLabel(arch)) return arch;
    }
    return std::nullopt;
}

}  // namespace

const char* architectureLabel(BridgeArch arch) { return arch == BridgeArch::i386 ? "x86" : "x86_64"; }

std::optional<FileStamp> stampOf(const fs::path& plugin) {
    std::error_code ec;
    fs::path file = plugin;
    FileStamp stamp;
    if (fs::is_directory(plugin, ec)) {
        // A bundle without a library is stamped by its folder: it changes
        // when a library is put in.
        if (auto module = vst3BundleModule(plugin)) file = *module;
    }
    if (!fs::is_directory(file, ec)) stamp.size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    const auto time = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    stamp.modified = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    return stamp;
}

fs::path ScanCache::defaultFile() { return ostrevaneFolder("XDG_CACHE_HOME", ".cache") / "scan.json"; }

ScanCache::ScanCache(fs::path file) : file_(std::move(file)) {
    std::ifstream in(file_);
    if (!in) return;
    const nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
    if (!root.is_object() || root.value("version", 0) != kFormatVersion) return;
    const auto entries = root.find("plugins");
    if (entries == root.end() || !entries->is_object()) return;
    for (const auto& [path, item] : entries->items()) {
        if (!item.is_object()) continue;
        const auto probeClass = probeClassNamed(item.value("class", ""));
        const auto format = formatNamed(item.value("format", ""));
        if (!probeClass || !format) continue;
        Entry entry;
        entry.stamp.size = item.value("size", std::uintmax_t{0});
        entry.stamp.modified = item.value("modified", std::int64_t{0});
        entry.probe = CachedProbe{*probeClass, *format, archNamed(item.value("architecture", "")),
                                  item.value("reason", "")};
        entries_[path] = entry;
    }
}

std::optional<CachedProbe> ScanCache::find(const fs::path& plugin, const FileStamp& stamp) const {
    const auto found = entries_.find(plugin.string());
    if (found == entries_.end() || !(found->second.stamp == stamp)) return std::nullopt;
    return found->second.probe;
}

void ScanCache::store(const fs::path& plugin, const FileStamp& stamp, const CachedProbe& probe) {
    entries_[plugin.string()] = Entry{stamp, probe};
}

void ScanCache::save() const {
    nlohmann::json plugins = nlohmann::json::object();
    for (const auto& [path, entry] : entries_) {
        plugins[path] = {{"size", entry.stamp.size},
                         {"modified", entry.stamp.modified},
                         {"format", formatName(entry.probe.format)},
                         {"architecture", entry.probe.arch ? architectureLabel(*entry.probe.arch) : ""},
                         {"class", probeClassName(entry.probe.probeClass)}};
        if (!entry.probe.reason.empty()) plugins[path]["reason"] = entry.probe.reason;
    }
    const nlohmann::json root = {{"version", kFormatVersion}, {"plugins", plugins}};
    if (!replaceFile(file_, root.dump(1) + "\n")) {
        throw CliError("cannot write the scan cache " + file_.string() +
                       "; check that the folder is writable, or set XDG_CACHE_HOME");
    }
}

}  // namespace ostrevane::cli
