#include "vst2/parameter_list_state.hpp"

#include <cstring>
#include <new>
#include <stdexcept>

namespace ostrevane {
namespace {

constexpr char kMagic[4] = {'O', 'P', 'F', '0'};
constexpr std::size_t kHeaderBytes = 8;

// The bridge runs on little-endian x86 only.
template <class T>
void putLittleEndian(std::uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

template <class T>
T getLittleEndian(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

bool isParameterList(const std::uint8_t* data, std::size_t size) noexcept {
    return data && size >= kHeaderBytes && std::memcmp(data, kMagic, sizeof kMagic) == 0;
}

float ParameterListView::at(std::uint32_t index) const noexcept {
    return getLittleEndian<float>(values + 4 * static_cast<std::size_t>(index));
}

std::optional<ParameterListView> readParameterList(const std::uint8_t* data, std::size_t size) noexcept {
    if (!isParameterList(data, size)) return std::nullopt;
    const std::uint32_t count = getLittleEndian<std::uint32_t>(data + 4);
    if ((size - kHeaderBytes) / 4 < count) return std::nullopt;
    return ParameterListView{count, data + kHeaderBytes};
}

bool startParameterList(std::vector<std::uint8_t>& out, std::uint32_t count) noexcept {
    out.clear();
    // An absurd count must fail the command: 8 + 4n wraps a 32-bit size.
    if (count > (out.max_size() - kHeaderBytes) / 4) return false;
    try {
        out.resize(kHeaderBytes + 4 * static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    putLittleEndian(out.data() + 4, count);
    return true;
}

void putParameterValue(std::vector<std::uint8_t>& out, std::size_t index, float value) noexcept {
    putLittleEndian(out.data() + kHeaderBytes + 4 * index, value);
}

}  // namespace ostrevane
