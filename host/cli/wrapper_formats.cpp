#include "wrapper_formats.hpp"

#include "cli_error.hpp"
#include "wine_environment.hpp"
#include "wrapper_names.hpp"

#include <ostrevane/errors.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ostrevane::cli {
namespace fs = std::filesystem;

namespace {

struct FormatFiles {
    const char* name;
    const char* label;
    const char* extension;
    const char* folder;      // under $HOME
    const char* stub;
    const char* core;
    const char* stubVariable;
    const char* builtStub;   // in the build tree the tool came from
};

const FormatFiles& filesOf(WrapperFormat format) {
    static const FormatFiles files[] = {
        {"lv2", "LV2", ".lv2", ".lv2", "ostrevane_lv2.so", "libostrevane_lv2_core.so", "OSTREVANE_LV2_WRAPPER",
         OSTREVANE_BUILD_LV2_WRAPPER},
        {"vst3", "VST3", ".vst3", ".vst3", "ostrevane_vst3.so", "libostrevane_vst3_core.so", "OSTREVANE_VST3_WRAPPER",
         OSTREVANE_BUILD_VST3_WRAPPER},
        {"clap", "CLAP", ".clap", ".clap", "ostrevane_clap.so", "libostrevane_clap_core.so", "OSTREVANE_CLAP_WRAPPER",
         OSTREVANE_BUILD_CLAP_WRAPPER},
    };
    return files[static_cast<int>(format)];
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw CliError("cannot write " + file.string());
}

// A VST3 bundle's library is named as the bundle is, in the folder of the
// host's architecture; the Windows plug-in's own does not matter here.
fs::path vst3Library(const fs::path& folder, const fs::path& bundle) {
    return folder / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so");
}

// The bundle `bundle` written into `folder`, which is renamed to it later.
void writeBundleFolder(WrapperFormat format, const fs::path& folder, const fs::path& bundle,
                       const lv2::BundleDescription& d, const fs::path& stub) {
    fs::create_directories(folder);
    if (format == WrapperFormat::lv2) {
        writeText(folder / "manifest.ttl", lv2::manifestTurtle(d));
        writeText(folder / "plugin.ttl", lv2::pluginTurtle(d));
        writeText(folder / wrapping::kDescriptionFile, lv2::describe(d));
        fs::copy_file(stub, folder / lv2::kWrapperLibrary, fs::copy_options::overwrite_existing);
        return;
    }
    fs::create_directories(vst3Library(folder, bundle).parent_path());
    fs::create_directories(descriptionPath(format, folder).parent_path());
    writeText(descriptionPath(format, folder), wrapping::describe(d));
    fs::copy_file(stub, vst3Library(folder, bundle), fs::copy_options::overwrite_existing);
}

}  // namespace

const char* formatName(WrapperFormat format) { return filesOf(format).name; }
const char* formatLabel(WrapperFormat format) { return filesOf(format).label; }

std::vector<WrapperFormat> parseFormats(const std::string& list) {
    std::vector<WrapperFormat> formats;
    std::istringstream in(list);
    for (std::string name; std::getline(in, name, ',');) {
        bool known = false;
        for (WrapperFormat format : kWrapperFormats) {
            if (name != formatName(format)) continue;
            known = true;
            if (std::find(formats.begin(), formats.end(), format) == formats.end()) formats.push_back(format);
        }
        if (!known) throw CliError("unknown plug-in format \"" + name + "\" (the formats are lv2, vst3 and clap)");
    }
    if (formats.empty()) throw CliError("--formats names no format (the formats are lv2, vst3 and clap)");
    return formats;
}

fs::path defaultFolder(WrapperFormat format) {
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr && home[0] != '\0' ? home : "/tmp") / filesOf(format).folder;
}

fs::path stubLibrary(WrapperFormat format) {
    const FormatFiles& files = filesOf(format);
    std::vector<fs::path> candidates;
    if (const char* chosen = std::getenv(files.stubVariable); chosen != nullptr && chosen[0] != '\0') {
        candidates.push_back(chosen);
    } else {
        if (const fs::path installed = installedLibraryFolder(); !installed.empty())
            candidates.push_back(installed / files.stub);
        candidates.push_back(files.builtStub);
    }
    for (const fs::path& candidate : candidates)
        if (fs::is_regular_file(candidate)) return candidate;
    throw CliError(std::string("cannot find the ") + files.label + " wrapper " + files.stub + "; set " +
                   files.stubVariable + " to the file");
}

fs::path coreLibraryBeside(WrapperFormat format, const fs::path& stub) {
    const fs::path core = fs::absolute(stub).parent_path() / filesOf(format).core;
    if (!fs::is_regular_file(core))
        throw CliError("cannot find " + core.string() + ", which the " + formatLabel(format) + " wrapper " +
                       stub.string() + " needs");
    return core;
}

fs::path wrapperPath(WrapperFormat format, const fs::path& folder, const ListedPlugin& plugin) {
    fs::path path = plugin.path;
    if (path.filename().empty()) path = path.parent_path();
    return folder / ("ostrevane-" + slug(path.stem().string()) + "-" + shortHash(plugin) + filesOf(format).extension);
}

fs::path descriptionPath(WrapperFormat format, const fs::path& wrapper) {
    switch (format) {
    case WrapperFormat::lv2: return wrapper / wrapping::kDescriptionFile;
    case WrapperFormat::vst3: return wrapper / "Contents" / "Resources" / wrapping::kDescriptionFile;
    case WrapperFormat::clap: break;
    }
    return wrapper.string() + ".conf";
}

std::map<WrapperKey, SyncedWrapper> syncedWrappers(WrapperFormat format, const fs::path& folder) {
    std::map<WrapperKey, SyncedWrapper> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("ostrevane-") || !name.ends_with(filesOf(format).extension)) continue;
        const bool bundle = format != WrapperFormat::clap;
        if (bundle ? !entry.is_directory(ec) : !entry.is_regular_file(ec)) continue;
        try {
            wrapping::WrapperDescription description = wrapping::readDescription(descriptionPath(format, entry.path()));
            auto key = std::make_pair(description.pluginPath, description.pluginId);
            found.emplace(std::move(key), SyncedWrapper{entry.path(), std::move(description)});
        } catch (const Error&) {
            // Not one of ours, or broken beyond reading: left alone.
        }
    }
    return found;
}

void writeWrapper(WrapperFormat format, const fs::path& wrapper, const lv2::BundleDescription& d,
                  const fs::path& stub) {
    std::error_code ec;
    const fs::path fresh = wrapper.string() + ".new";
    if (format == WrapperFormat::clap) {
        // The description first: a host that finds the new file finds its description too.
        const fs::path description = descriptionPath(format, wrapper);
        writeText(description.string() + ".new", wrapping::describe(d));
        fs::copy_file(stub, fresh, fs::copy_options::overwrite_existing);
        fs::rename(description.string() + ".new", description);
        fs::rename(fresh, wrapper);
        return;
    }
    fs::remove_all(fresh, ec);
    writeBundleFolder(format, fresh, wrapper, d, stub);
    fs::remove_all(wrapper, ec);
    fs::rename(fresh, wrapper);
}

void removeWrapper(WrapperFormat format, const fs::path& wrapper) {
    std::error_code ec;
    if (format == WrapperFormat::clap) fs::remove(descriptionPath(format, wrapper), ec);
    fs::remove_all(wrapper, ec);
}

}  // namespace ostrevane::cli
