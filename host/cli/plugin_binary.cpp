/*
 * Turns a plug-in path into its kind, its architecture and the library file to look at, without
 * loading any plug-in code. The kind comes from the path alone; the architecture comes from the PE
 * header, which for a VST3 bundle is that of the library found inside the folder.
 */
#include "plugin_binary.hpp"

#include "cli_error.hpp"

#include <cstdio>
#include <system_error>

namespace ostrevane::cli {
namespace fs = std::filesystem;

PluginKind pluginKindOf(const std::string& path) {
    switch (pluginFormatOf(path)) {
    case PluginFormat::vst3: return PluginKind::vst3;
    case PluginFormat::clap: return PluginKind::clap;
    case PluginFormat::vst2: break;
    }
    return PluginKind::vst2;
}

const char* kindName(PluginKind kind) {
    switch (kind) {
    case PluginKind::vst2: return formatName(PluginFormat::vst2);
    case PluginKind::vst3: return formatName(PluginFormat::vst3);
    case PluginKind::clap: return formatName(PluginFormat::clap);
    }
    return "?";
}

const char* architectureName(Architecture arch) {
    return arch == Architecture::x86 ? "x86 (32-bit)" : "x86-64 (64-bit)";
}

// An empty result means the machine type is not supported; inspectPlugin turns it into an error
// that shows the number.
std::optional<Architecture> architectureOf(std::uint16_t machine) {
    const auto arch = bridgeArchOf(machine);
    if (!arch) return std::nullopt;
    return *arch == BridgeArch::i386 ? Architecture::x86 : Architecture::x86_64;
}

PluginBinary inspectPlugin(const fs::path& path) {
    std::error_code ec;
    // The error_code overloads keep filesystem exceptions out, so a path that cannot be examined
    // also ends in a CliError.
    if (!fs::exists(path, ec)) throw CliError("plug-in not found: " + path.string());
    PluginKind kind = pluginKindOf(path.string());
    fs::path module = path;
    // A VST3 path that is a plain file skips this block and is inspected directly, with module
    // equal to path.
    if (fs::is_directory(path, ec)) {
        if (kind != PluginKind::vst3)
            throw CliError(path.string() + " is a folder, not a plug-in (only VST3 bundles are folders)");
        auto inside = vst3BundleModule(path);
        if (!inside)
            throw CliError("VST3 bundle " + path.string() +
                           " has no Windows library in Contents/x86_64-win or Contents/x86-win");
        module = *inside;
    }
    auto bytes = readHeaderWindow(module);
    if (!bytes) throw CliError("cannot read plug-in file " + module.string());
    auto image = readPeImage(*bytes);
    if (!image) throw CliError(module.string() + " is not a Windows plug-in (no PE header)");
    auto arch = architectureOf(image->machine);
    if (!arch) {
        char machine[8];
        // A 16-bit machine prints as "0x" and four digits, which with the terminator takes 7 of
        // the 8 bytes.
        std::snprintf(machine, sizeof machine, "0x%04X", image->machine);
        throw CliError(module.string() + " is built for an unsupported Windows machine type " + machine +
                       "; only x86 and x86-64 plug-ins can run");
    }
    // Programs carry the same PE header as libraries, so a valid header of a supported
    // architecture is not enough.
    if (!image->isDll)
        throw CliError(module.string() + " is a Windows program, not a plug-in library");
    return PluginBinary{kind, *arch, module};
}

}  // namespace ostrevane::cli
