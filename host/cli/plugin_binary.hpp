// What kind of plug-in a path names and which Windows architecture its code is
// for, read from the PE header of its library. Decides which bridge to start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include <ostrevane/plugin_file.hpp>

namespace ostrevane::cli {

enum class PluginKind { vst2, vst3, clap };
enum class Architecture { x86, x86_64 };

using ostrevane::PeImage;
using ostrevane::readPeImage;

// The kind by extension, as the bridge decides it: trailing slashes ignored,
// ".vst3" and ".clap" in any case, everything else VST2.
PluginKind pluginKindOf(const std::string& path);
const char* kindName(PluginKind kind);
const char* architectureName(Architecture arch);

// i386 and AMD64 machines; empty for any other (ARM64, Itanium, ...).
std::optional<Architecture> architectureOf(std::uint16_t machine);

struct PluginBinary {
    PluginKind kind;
    Architecture arch;
    std::filesystem::path module;  // the PE file that was inspected
};

// Inspects a plug-in path (a VST2 DLL, a CLAP file, a VST3 bundle folder or a
// single-file VST3 module). Throws CliError with a sentence for the user when
// the path is missing or is not a Windows x86/x86-64 plug-in library.
PluginBinary inspectPlugin(const std::filesystem::path& path);

}  // namespace ostrevane::cli
