#include "class_id.hpp"

#include <cstdint>
#include <string>

namespace ostrevane::vst3wrap {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// FNV-1a: fixed forever, as projects store what it gives.
std::uint64_t fnv1a(std::string_view text, std::uint64_t hash) {
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

ClassId derivedClassId(const wrapping::WrapperDescription& d) {
    const bool x86 = d.arch == BridgeArch::i386;
    const std::string key = "ostrevane\n" + d.kind + "\n" + d.identity + "\n" + d.pluginId + "\n" +
                            d.pluginPath.filename().string() + (x86 ? "\nx86" : "");
    const std::uint64_t halves[2] = {fnv1a(key, 0xCBF29CE484222325ull), fnv1a(key, 0x84222325CBF29CE4ull)};
    ClassId id{};
    for (int i = 0; i < 16; ++i) id[i] = static_cast<char>(halves[i / 8] >> (56 - 8 * (i % 8)));
    return id;
}

}  // namespace

std::optional<ClassId> linuxClassId(std::string_view hex) {
    if (hex.size() != 32) return std::nullopt;
    ClassId guid{};
    for (int i = 0; i < 16; ++i) {
        const int high = hexDigit(hex[2 * i]);
        const int low = hexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        guid[i] = static_cast<char>(high * 16 + low);
    }
    // Word 1 and the two halves of word 2 turn round; words 3 and 4 are
    // big-endian on both.
    constexpr int kFrom[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    ClassId ordered{};
    for (int i = 0; i < 16; ++i) ordered[i] = guid[kFrom[i]];
    return ordered;
}

ClassId classIdOf(const wrapping::WrapperDescription& d) {
    if (d.kind == "VST3" && d.arch == BridgeArch::x86_64)
        if (const auto own = linuxClassId(d.identity)) return *own;
    return derivedClassId(d);
}

}  // namespace ostrevane::vst3wrap
