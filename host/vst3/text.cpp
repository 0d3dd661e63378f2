#include "text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ostrevane::vst3wrap {
namespace {

// The code point starting at `at`, moving `at` past it; U+FFFD for bytes
// that are not UTF-8.
char32_t nextCodePoint(std::string_view text, std::size_t& at) noexcept {
    const auto lead = static_cast<unsigned char>(text[at++]);
    const int more = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (more < 0 || at + more > text.size()) return U'\uFFFD';
    char32_t code = more == 0 ? lead : lead & (0x3F >> more);
    for (int i = 0; i < more; ++i) code = (code << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    return code;
}

}  // namespace

void copyText(std::string_view text, char* out, std::size_t capacity) noexcept {
    std::memset(out, 0, capacity);
    std::memcpy(out, text.data(), std::min(text.size(), capacity - 1));
}

void copyUtf16(std::string_view utf8, vst3::char16* out, std::size_t capacity) noexcept {
    std::size_t used = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t code = nextCodePoint(utf8, at);
        const std::size_t units = code > 0xFFFF ? 2 : 1;
        if (used + units >= capacity) break;
        if (units == 2) {
            out[used++] = static_cast<vst3::char16>(0xD800 + ((code - 0x10000) >> 10));
            out[used++] = static_cast<vst3::char16>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out[used++] = static_cast<vst3::char16>(code);
        }
    }
    out[used] = 0;
}

std::string utf8Of(const vst3::char16* text, std::size_t capacity) {
    std::string out;
    for (std::size_t i = 0; i < capacity && text[i] != 0; ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < capacity && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

}  // namespace ostrevane::vst3wrap
