// What earlier scans found, so that an unchanged plug-in is not probed again:
// one JSON file under the user's cache folder, keyed by the plug-in's path and
// the size and modification time of its library.
#pragma once

#include <ostrevane/probe.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace ostrevane::cli {

// The library's size and modification time (for a VST3 bundle, those of the
// module inside, which is what changes when it is updated; for a bundle
// without one, the folder's time).
struct FileStamp {
    std::uintmax_t size = 0;
    std::int64_t modified = 0;  // nanoseconds of the file clock
    bool operator==(const FileStamp&) const = default;
};

// "x86" or "x86_64", as `info --json` names them.
const char* architectureLabel(BridgeArch arch);

// Empty when the file cannot be looked at.
std::optional<FileStamp> stampOf(const std::filesystem::path& plugin);

struct CachedProbe {
    ProbeClass probeClass = ProbeClass::unusable;
    PluginFormat format = PluginFormat::vst2;
    std::optional<BridgeArch> arch;
    std::string reason;  // why an unusable plug-in is, in words; empty otherwise
};

class ScanCache {
public:
    // $XDG_CACHE_HOME/ostrevane/scan.json, else ~/.cache/ostrevane/scan.json.
    static std::filesystem::path defaultFile();

    // Reads the file; a missing or damaged one gives an empty cache.
    explicit ScanCache(std::filesystem::path file);

    std::optional<CachedProbe> find(const std::filesystem::path& plugin, const FileStamp& stamp) const;
    void store(const std::filesystem::path& plugin, const FileStamp& stamp, const CachedProbe& probe);
    // Writes a new file and renames it over the old one. Throws CliError when
    // the folder cannot be written.
    void save() const;

private:
    struct Entry {
        FileStamp stamp;
        CachedProbe probe;
    };
    std::filesystem::path file_;
    std::map<std::string, Entry> entries_;
};

}  // namespace ostrevane::cli
