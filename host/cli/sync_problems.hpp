// What kept listed plug-ins from being synced the last time (a crash, a hang,
// an error loading them), so that `status` can say why a plug-in has an old
// bundle or none. One JSON file beside the plug-in list, keyed by the listed
// plug-in and the size and modification time its file had then. The record is
// about the plug-in, not about what sync makes of it.
#pragma once

#include "plugin_list.hpp"
#include "scan_cache.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ostrevane::cli {

class SyncProblems {
public:
    // $XDG_CONFIG_HOME/ostrevane/sync-problems.json (default ~/.config).
    static std::filesystem::path defaultFile();

    // Reads the file; a missing or damaged one records nothing.
    explicit SyncProblems(std::filesystem::path file);

    // The problem the last sync met with the plug-in's file as it is now;
    // empty when it met none or the file has changed since.
    std::optional<std::string> find(const ListedPlugin& plugin, const FileStamp& stamp) const;
    void record(const ListedPlugin& plugin, const FileStamp& stamp, const std::string& problem);
    void forget(const ListedPlugin& plugin);
    // Forgets every plug-in not in `listed`.
    void keepOnly(const std::vector<ListedPlugin>& listed);
    // Throws CliError when the file cannot be written.
    void save() const;

private:
    struct Entry {
        FileStamp stamp;
        std::string problem;
    };
    std::filesystem::path file_;
    std::map<std::string, Entry> entries_;  // by "path<TAB>plug-in id"
};

}  // namespace ostrevane::cli
