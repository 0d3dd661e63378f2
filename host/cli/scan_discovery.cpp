#include "scan_discovery.hpp"

#include "cli_error.hpp"

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>

namespace ostrevane::cli {
namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

bool isVst3Bundle(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec) && lowerExtension(path) == ".vst3";
}

class Walk {
public:
    explicit Walk(PluginSearch& search) : search_(search) {}

    void folder(const fs::path& dir) {
        std::error_code ec;
        // Symbolic links may lead back up the tree: each real folder once.
        if (!visited_.insert(fs::canonical(dir, ec)).second || ec) return;
        fs::directory_iterator it(dir, ec);
        if (ec) {
            search_.skipped.push_back("cannot read the folder " + dir.string() + " (" + ec.message() + ")");
            return;
        }
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) entry(it->path());
        if (ec) search_.skipped.push_back("cannot read all of the folder " + dir.string() + " (" + ec.message() + ")");
    }

private:
    void entry(const fs::path& path) {
        std::error_code ec;
        const fs::file_status target = fs::status(path, ec);
        if (!fs::exists(target)) {
            if (fs::is_symlink(fs::symlink_status(path, ec)))
                search_.skipped.push_back(path.string() + " is a symbolic link to " +
                                          fs::read_symlink(path, ec).string() + ", which does not exist");
            return;
        }
        if (isVst3Bundle(path)) {
            search_.plugins.push_back(path);
        } else if (fs::is_directory(target)) {
            folder(path);
        } else if (fs::is_regular_file(target) && hasPluginExtension(path)) {
            search_.plugins.push_back(path);
        }
    }

    PluginSearch& search_;
    std::set<fs::path> visited_;
};

}  // namespace

bool hasPluginExtension(const fs::path& path) {
    const std::string extension = lowerExtension(path);
    return extension == ".dll" || extension == ".vst3" || extension == ".clap";
}

PluginSearch findPlugins(const std::vector<fs::path>& roots) {
    PluginSearch search;
    Walk walk(search);
    for (const fs::path& given : roots) {
        std::error_code ec;
        // "Foo.vst3/" names the bundle Foo.vst3.
        const fs::path root = fs::absolute(given).lexically_normal();
        const fs::path trimmed = root.has_filename() ? root : root.parent_path();
        if (!fs::exists(trimmed, ec)) throw CliError("folder not found: " + given.string());
        if (!fs::is_directory(trimmed, ec) || isVst3Bundle(trimmed)) {
            search.plugins.push_back(trimmed);
            continue;
        }
        walk.folder(trimmed);
    }
    std::sort(search.plugins.begin(), search.plugins.end());
    search.plugins.erase(std::unique(search.plugins.begin(), search.plugins.end()), search.plugins.end());
    return search;
}

}  // namespace ostrevane::cli
