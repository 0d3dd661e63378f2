#include "float_wav_header.hpp"

#include <cstring>

namespace ostrevane::cli {

namespace {

class LittleEndianWriter {
public:
    explicit LittleEndianWriter(std::uint8_t* out) : out_(out) {}
    void tag(const char (&fourCC)[5]) { put(fourCC, 4); }
    void u16(std::uint16_t v) { bytes(v, 2); }
    void u32(std::uint32_t v) { bytes(v, 4); }

private:
    void put(const void* data, std::size_t size) {
        std::memcpy(out_, data, size);
        out_ += size;
    }
    void bytes(std::uint32_t v, int count) {
        for (int i = 0; i < count; ++i) *out_++ = static_cast<std::uint8_t>(v >> (8 * i));
    }
    std::uint8_t* out_;
};

constexpr std::uint16_t kIeeeFloat = 3;
constexpr std::uint32_t kFmtSize = 18;
constexpr std::uint32_t kFactSize = 4;

}  // namespace

std::array<std::uint8_t, kFloatWavHeaderSize> floatWavHeader(int channels, int sampleRate, std::int64_t frames) {
    const std::uint32_t frameBytes = static_cast<std::uint32_t>(channels) * 4;
    // RIFF sizes are 32-bit: a longer file keeps the largest size that fits,
    // as other writers do, rather than wrapping around.
    const std::uint64_t data = static_cast<std::uint64_t>(frames) * frameBytes;
    const std::uint64_t riff = 4 + (8 + kFmtSize) + (8 + kFactSize) + 8 + data;
    const auto clamp32 = [](std::uint64_t v) { return static_cast<std::uint32_t>(v > 0xFFFFFFFFu ? 0xFFFFFFFFu : v); };

    std::array<std::uint8_t, kFloatWavHeaderSize> header{};
    LittleEndianWriter w(header.data());
    w.tag("RIFF");
    w.u32(clamp32(riff));
    w.tag("WAVE");
    w.tag("fmt ");
    w.u32(kFmtSize);
    w.u16(kIeeeFloat);
    w.u16(static_cast<std::uint16_t>(channels));
    w.u32(static_cast<std::uint32_t>(sampleRate));
    w.u32(static_cast<std::uint32_t>(sampleRate) * frameBytes);
    w.u16(static_cast<std::uint16_t>(frameBytes));
    w.u16(32);
    w.u16(0);  // cbSize: no extension
    w.tag("fact");
    w.u32(kFactSize);
    w.u32(clamp32(static_cast<std::uint64_t>(frames)));
    w.tag("data");
    w.u32(clamp32(data));
    return header;
}

}  // namespace ostrevane::cli
