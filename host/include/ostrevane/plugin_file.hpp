// What a plug-in path is before any bridge looks at it: its format by the
// extension, as the bridge decides it, and the Windows architecture of its
// library from the PE header, which picks the 32- or 64-bit bridge.
// Pure functions and file reads: any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <ostrevane/wine.hpp>

namespace ostrevane {

enum class PluginFormat { vst2, vst3, clap };

// Trailing '/' and '\' ignored; ".vst3" and ".clap" in any ASCII case;
// everything else is VST2.
PluginFormat pluginFormatOf(std::string_view path);
const char* formatName(PluginFormat format);  // "VST2", "VST3", "CLAP"

struct PeImage {
    std::uint16_t machine = 0;  // IMAGE_FILE_HEADER.Machine
    bool isDll = false;
};

// The DOS header, e_lfanew and the PE signature at the start of a file.
// Empty when the bytes are not a PE image (or too short to tell).
std::optional<PeImage> readPeImage(std::span<const std::uint8_t> bytes);

// i386 and AMD64; empty for any other machine (ARM64, Itanium, ...).
std::optional<BridgeArch> bridgeArchOf(std::uint16_t machine);

// The library inside a VST3 bundle: Contents/x86_64-win, then Contents/x86-win,
// each first by the bundle's own name, else its first ".vst3" file.
std::optional<std::filesystem::path> vst3BundleModule(const std::filesystem::path& bundle);

// The first 64 KiB of a file, where a PE header sits; empty when unreadable.
std::optional<std::vector<std::uint8_t>> readHeaderWindow(const std::filesystem::path& file);

}  // namespace ostrevane
