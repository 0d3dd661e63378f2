#include "scan_discovery.hpp"

#include "cli_error.hpp"


#include <algorithm>
#include <cctype>
#include <system_error>

namespace ostrevane::cli {
namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

bool isVst3Bundle(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.is_directory(ec) && lowerExtension(entry.path()) == ".vst3";
}

}  // namespace

bool hasPluginExtension(const fs::path& path) {
    const std::string extension = lowerExtension(path);
    return extension == ".dll" || extension == ".vst3" || extension == ".clap";
}

std::vector<fs::path> findPlugins(const std::vector<fs::path>& roots) {
    std::vector<fs::path> found;
    for (const fs::path& given : roots) {
        std::error_code ec;
        // "Foo.vst3/" names the bundle Foo.vst3.
        const fs::path root = fs::absolute(given).lexically_normal();
        const fs::path trimmed = root.has_filename() ? root : root.parent_path();
        const fs::directory_entry rootEntry(trimmed, ec);
        if (ec || !rootEntry.exists(ec)) throw CliError("folder not found: " + given.string());
        if (!rootEntry.is_directory(ec) || isVst3Bundle(rootEntry)) {
            found.push_back(trimmed);
            continue;
        }
        fs::recursive_directory_iterator it(trimmed, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const fs::directory_entry& entry = *it;
            if (isVst3Bundle(entry)) {
                found.push_back(entry.path());
                it.disable_recursion_pending();
            } else if (entry.is_regular_file(ec) && hasPluginExtension(entry.path())) {
                found.push_back(entry.path());
            }
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

}  // namespace ostrevane::cli
