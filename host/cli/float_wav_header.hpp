// The header of a 32-bit IEEE-float WAV file as readers expect it: an 18-byte
// "fmt " chunk (format 3 with cbSize) and a "fact" chunk, which every format
// but integer PCM must carry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ostrevane::cli {

inline constexpr std::size_t kFloatWavHeaderSize = 58;

// The header for `frames` frames of `channels` float samples; the data follow it.
std::array<std::uint8_t, kFloatWavHeaderSize> floatWavHeader(int channels, int sampleRate, std::int64_t frames);

}  // namespace ostrevane::cli
