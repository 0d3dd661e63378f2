/*
 * Deletes shared-memory files and temporary directories left by hosts that no longer run. The
 * owner's pid is read from each entry's name, and an entry goes only if that process is gone and
 * the file belongs to our effective user. A pid that has since been reused counts as alive, so its
 * leftover stays.
 */
#include <ostrevane/leftovers.hpp>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>

#include <ostrevane/protocol/names.hpp>

#include "temp_directory_name.hpp"

namespace ostrevane {

namespace {

constexpr const char* kChannelPrefix = "OstrevaneChannel_";

// Decimal digits as a positive pid; empty unless that is all there is.
std::optional<pid_t> parsePid(std::string_view digits) {
    // from_chars reads "-5" as a number, hence the test for a positive pid: kill() takes zero and
    // negative values as process groups. "12x" fails because the digits must fill the text.
    pid_t pid = 0;
    const auto [at, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (ec != std::errc() || at != digits.data() + digits.size() || pid <= 0) return std::nullopt;
    return pid;
}

// "<pid><separator>..." after `prefix`.
std::optional<pid_t> pidAfter(std::string_view name, std::string_view prefix, char separator) {
    if (!name.starts_with(prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    const auto end = name.find(separator);
    // Something must follow the separator: after the prefix, "42_7" gives 42, but "42_" and "42"
    // give nothing.
    if (end == std::string_view::npos || end + 1 == name.size()) return std::nullopt;
    return parsePid(name.substr(0, end));
}

// Signal 0 only asks whether the process exists. EPERM means that it does, under another user, so
// only ESRCH counts as gone.
bool hostGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

bool ownedByUs(const std::filesystem::path& path) {
    struct stat st {};
    // lstat judges a symbolic link by its own owner, not by its target's.
    return ::lstat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

std::size_t sweep(const std::filesystem::path& folder) {
    std::size_t removed = 0;
    std::error_code ec;
    // A folder that cannot be opened gives an empty loop and counts as nothing removed.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const auto owner = leftoverOwner(entry.path().filename().string());
        if (!owner || !hostGone(*owner) || !ownedByUs(entry.path())) continue;
        std::error_code ignored;
        if (std::filesystem::remove_all(entry.path(), ignored) > 0) ++removed;
    }
    return removed;
}

}  // namespace

std::optional<pid_t> leftoverOwner(std::string_view name) {
    for (const char* prefix : {protocol::kBlockObjectPrefix, protocol::kRequestObjectPrefix,
                               protocol::kResponseObjectPrefix, kChannelPrefix})
        if (auto pid = pidAfter(name, prefix, '_')) return pid;
    // Temporary directories end the pid with '-', the other names with '_'.
    return pidAfter(name, detail::kTemporaryDirectoryPrefix, '-');
}

std::size_t removeLeftoversOfDeadHosts(std::vector<std::filesystem::path> temporaryFolders) {
    // These defaults apply only when the caller names no folder; /dev/shm is swept in either case.
    if (temporaryFolders.empty()) {
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
            temporaryFolders.emplace_back(runtime);
        temporaryFolders.emplace_back("/tmp");
    }
    std::size_t removed = sweep("/dev/shm");
    for (const auto& folder : temporaryFolders) removed += sweep(folder);
    return removed;
}

}  // namespace ostrevane
