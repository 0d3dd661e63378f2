#include "plugin_binary.hpp"

#include "cli_error.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

namespace ostrevane::cli {
namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kCharacteristicsDll = 0x2000;
// PE headers sit near the start; a larger e_lfanew means this is not one.
constexpr std::size_t kHeaderWindow = 64 * 1024;

std::uint32_t readLe(std::span<const std::uint8_t> bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[at + i];
    return value;
}

bool endsWithNoCase(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

std::vector<std::uint8_t> readHeaderWindow(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw CliError("cannot read plug-in file " + file.string());
    std::vector<std::uint8_t> bytes(kHeaderWindow);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The library inside a VST3 bundle: Contents/<arch folder>/<bundle name>.vst3,
// else the first .vst3 file there. The 64-bit folder wins when both exist.
std::optional<fs::path> bundleModule(const fs::path& bundle) {
    std::error_code ec;
    fs::path stemName = bundle.filename().empty() ? bundle.parent_path().filename() : bundle.filename();
    for (const char* folder : {"x86_64-win", "x86-win"}) {
        fs::path dir = bundle / "Contents" / folder;
        if (!fs::is_directory(dir, ec)) continue;
        fs::path named = dir / stemName;
        if (fs::is_regular_file(named, ec)) return named;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            if (entry.is_regular_file(ec) && endsWithNoCase(entry.path().filename().string(), ".vst3"))
                return entry.path();
        }
    }
    return std::nullopt;
}

}  // namespace

PluginKind pluginKindOf(const std::string& path) {
    std::string trimmed = path;
    while (!trimmed.empty() && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.pop_back();
    if (endsWithNoCase(trimmed, ".vst3")) return PluginKind::vst3;
    if (endsWithNoCase(trimmed, ".clap")) return PluginKind::clap;
    return PluginKind::vst2;
}

const char* kindName(PluginKind kind) {
    switch (kind) {
    case PluginKind::vst2: return "VST2";
    case PluginKind::vst3: return "VST3";
    case PluginKind::clap: return "CLAP";
    }
    return "?";
}

const char* architectureName(Architecture arch) {
    return arch == Architecture::x86 ? "x86 (32-bit)" : "x86-64 (64-bit)";
}

std::optional<PeImage> readPeImage(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 0x40 || bytes[0] != 'M' || bytes[1] != 'Z') return std::nullopt;
    std::size_t peOffset = readLe(bytes, 0x3C, 4);
    // Signature (4) + IMAGE_FILE_HEADER (20) must be inside the buffer.
    if (peOffset > bytes.size() || bytes.size() - peOffset < 24) return std::nullopt;
    if (bytes[peOffset] != 'P' || bytes[peOffset + 1] != 'E' || bytes[peOffset + 2] != 0 ||
        bytes[peOffset + 3] != 0)
        return std::nullopt;
    PeImage image;
    image.machine = static_cast<std::uint16_t>(readLe(bytes, peOffset + 4, 2));
    image.isDll = (readLe(bytes, peOffset + 4 + 18, 2) & kCharacteristicsDll) != 0;
    return image;
}

std::optional<Architecture> architectureOf(std::uint16_t machine) {
    if (machine == kMachineI386) return Architecture::x86;
    if (machine == kMachineAmd64) return Architecture::x86_64;
    return std::nullopt;
}

PluginBinary inspectPlugin(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) throw CliError("plug-in not found: " + path.string());
    PluginKind kind = pluginKindOf(path.string());
    fs::path module = path;
    if (fs::is_directory(path, ec)) {
        if (kind != PluginKind::vst3)
            throw CliError(path.string() + " is a folder, not a plug-in (only VST3 bundles are folders)");
        auto inside = bundleModule(path);
        if (!inside)
            throw CliError("VST3 bundle " + path.string() +
                           " has no Windows library in Contents/x86_64-win or Contents/x86-win");
        module = *inside;
    }
    std::vector<std::uint8_t> bytes = readHeaderWindow(module);
    auto image = readPeImage(bytes);
    if (!image) throw CliError(module.string() + " is not a Windows plug-in (no PE header)");
    auto arch = architectureOf(image->machine);
    if (!arch) {
        char machine[8];
        std::snprintf(machine, sizeof machine, "0x%04X", image->machine);
        throw CliError(module.string() + " is built for an unsupported Windows machine type " + machine +
                       "; only x86 and x86-64 plug-ins can run");
    }
    if (!image->isDll)
        throw CliError(module.string() + " is a Windows program, not a plug-in library");
    return PluginBinary{kind, *arch, module};
}

}  // namespace ostrevane::cli
