/*
 * Finds out what kind of plug-in a path holds without loading it. The format comes from the path's
 * ending alone; the architecture comes from the PE headers, where readHeaderWindow supplies the
 * bytes, readPeImage extracts the machine and bridgeArchOf maps it. For a bundle directory,
 * vst3BundleModule first finds the module inside. A file that cannot be opened, parsed or matched
 * gives an empty optional.
 */
#include <ostrevane/plugin_file.hpp>

#include <algorithm>
#include <fstream>
#include <system_error>

namespace ostrevane {
namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kCharacteristicsDll = 0x2000;
// PE headers sit near the start; a larger e_lfanew means this is not one.
constexpr std::size_t kHeaderWindow = 64 * 1024;

// Starts at the highest byte: 64 86 with width 2 becomes 0x86, then 0x8664. There is no bounds
// check, so callers must test the size first; width is at most 4.
std::uint32_t readLe(std::span<const std::uint8_t> bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[at + i];
    return value;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    // Without this test std::equal, which takes its length from the suffix, would read before the
    // start of a shorter text.
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(),
                      [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

}  // namespace

// Trailing separators go first, so the bundle path "Synth.vst3/" is still VST3. Any ending other
// than the two tested counts as VST2.
PluginFormat pluginFormatOf(std::string_view path) {
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
    if (endsWithNoCase(path, ".vst3")) return PluginFormat::vst3;
    if (endsWithNoCase(path, ".clap")) return PluginFormat::clap;
    return PluginFormat::vst2;
}

const char* formatName(PluginFormat format) {
    switch (format) {
    case PluginFormat::vst2: return "VST2";
    case PluginFormat::vst3: return "VST3";
    case PluginFormat::clap: return "CLAP";
    }
    return "?";
}

std::optional<PeImage> readPeImage(std::span<const std::uint8_t> bytes) {
    // 0x40 bytes cover the DOS header, whose last four, from 0x3C, hold the offset read next.
    if (bytes.size() < 0x40 || bytes[0] != 'M' || bytes[1] != 'Z') return std::nullopt;
    // The offset comes from the file and can be as large as 0xFFFFFFFF; the test below subtracts
    // instead of adding, so no sum can wrap.
    std::size_t peOffset = readLe(bytes, 0x3C, 4);
    // Signature (4) + IMAGE_FILE_HEADER (20) must be inside the buffer.
    if (peOffset > bytes.size() || bytes.size() - peOffset < 24) return std::nullopt;
    if (bytes[peOffset] != 'P' || bytes[peOffset + 1] != 'E' || bytes[peOffset + 2] != 0 ||
        bytes[peOffset + 3] != 0)
        return std::nullopt;
    PeImage image;
    image.machine = static_cast<std::uint16_t>(readLe(bytes, peOffset + 4, 2));
    // Characteristics lies 18 bytes into the file header, thus at 22 and 23 from the signature,
    // the last of the 24 bytes checked above.
    image.isDll = (readLe(bytes, peOffset + 4 + 18, 2) & kCharacteristicsDll) != 0;
    return image;
}

std::optional<BridgeArch> bridgeArchOf(std::uint16_t machine) {
    if (machine == kMachineI386) return BridgeArch::i386;
    if (machine == kMachineAmd64) return BridgeArch::x86_64;
    return std::nullopt;
}

std::optional<fs::path> vst3BundleModule(const fs::path& bundle) {
    std::error_code ec;
    // A path with a trailing slash has an empty filename; the bundle's name is then its parent's.
    fs::path stemName = bundle.filename().empty() ? bundle.parent_path().filename() : bundle.filename();
    // The 64-bit module wins; the 32-bit folder is searched only when the first yields none.
    for (const char* folder : {"x86_64-win", "x86-win"}) {
        fs::path dir = bundle / "Contents" / folder;
        if (!fs::is_directory(dir, ec)) continue;
        fs::path named = dir / stemName;
        if (fs::is_regular_file(named, ec)) return named;
        // No module bears the bundle's name, so the first .vst3 file in directory order is taken.
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            if (entry.is_regular_file(ec) && endsWithNoCase(entry.path().filename().string(), ".vst3"))
                return entry.path();
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> readHeaderWindow(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes(kHeaderWindow);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Cut to what was read: a short file gives fewer bytes, and an empty one an empty vector,
    // which readPeImage refuses.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}  // namespace ostrevane
