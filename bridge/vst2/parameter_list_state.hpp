// The state of a VST2 plug-in without chunks: "OPF0", a little-endian uint32
// count n, then n float32 parameter values, little-endian. Pure; command
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ostrevane {

// Starts with "OPF0" and holds a whole count.
bool isParameterList(const std::uint8_t* data, std::size_t size) noexcept;

struct ParameterListView {
    std::uint32_t count = 0;
    const std::uint8_t* values = nullptr;  // count float32 values
    float at(std::uint32_t index) const noexcept;
};

// The values of a parameter list; nullopt when its count announces more
// values than the data holds (bytes after them are ignored).
std::optional<ParameterListView> readParameterList(const std::uint8_t* data, std::size_t size) noexcept;

// Replaces `out` with the header of a list of `count` values and room for
// them, zeroed; false (and `out` empty) when that much memory cannot be had.
bool startParameterList(std::vector<std::uint8_t>& out, std::uint32_t count) noexcept;

// Stores value number `index` of a list that startParameterList sized.
void putParameterValue(std::vector<std::uint8_t>& out, std::size_t index, float value) noexcept;

}  // namespace ostrevane
