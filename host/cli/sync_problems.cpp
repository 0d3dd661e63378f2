#include "sync_problems.hpp"

#include "cli_error.hpp"
#include "replace_file.hpp"
#include "xdg_folder.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

namespace ostrevane::cli {
namespace fs = std::filesystem;

namespace {

std::string keyOf(const ListedPlugin& plugin) { return plugin.path.string() + "\t" + plugin.pluginId; }

}  // namespace

fs::path SyncProblems::defaultFile() { return ostrevaneFolder("XDG_CONFIG_HOME", ".config") / "sync-problems.json"; }

SyncProblems::SyncProblems(fs::path file) : file_(std::move(file)) {
    std::ifstream in(file_);
    if (!in) return;
    const nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
    if (!root.is_object()) return;
    for (const auto& [key, item] : root.items()) {
        try {
            const FileStamp stamp{item.at("size").get<std::uintmax_t>(), item.at("modified").get<std::int64_t>()};
            entries_[key] = Entry{stamp, item.at("problem").get<std::string>()};
        } catch (const nlohmann::json::exception&) {
            // An entry damaged by hand: as if the last sync had met no problem.
        }
    }
}

std::optional<std::string> SyncProblems::find(const ListedPlugin& plugin, const FileStamp& stamp) const {
    const auto found = entries_.find(keyOf(plugin));
    if (found == entries_.end() || !(found->second.stamp == stamp)) return std::nullopt;
    return found->second.problem;
}

void SyncProblems::record(const ListedPlugin& plugin, const FileStamp& stamp, const std::string& problem) {
    entries_[keyOf(plugin)] = Entry{stamp, problem};
}

void SyncProblems::forget(const ListedPlugin& plugin) { entries_.erase(keyOf(plugin)); }

void SyncProblems::keepOnly(const std::vector<ListedPlugin>& listed) {
    std::set<std::string> keys;
    for (const ListedPlugin& plugin : listed) keys.insert(keyOf(plugin));
    std::erase_if(entries_, [&](const auto& entry) { return !keys.contains(entry.first); });
}

void SyncProblems::save() const {
    nlohmann::json root = nlohmann::json::object();
    for (const auto& [key, entry] : entries_)
        root[key] = {{"size", entry.stamp.size}, {"modified", entry.stamp.modified}, {"problem", entry.problem}};
    if (!replaceFile(file_, root.dump(1) + "\n")) throw CliError("cannot write " + file_.string());
}

}  // namespace ostrevane::cli
