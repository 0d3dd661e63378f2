#include "streams.hpp"

#include <algorithm>
#include <array>

namespace ostrevane::vst3wrap {

std::vector<std::uint8_t> readStream(vst3::IBStream& stream) {
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 65536> chunk;
    for (;;) {
        std::int32_t got = 0;
        if (stream.read(chunk.data(), static_cast<std::int32_t>(chunk.size()), &got) != vst3::kResultOk || got <= 0)
            break;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    return bytes;
}

bool writeStream(vst3::IBStream& stream, std::span<const std::uint8_t> bytes) noexcept {
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::int32_t written = 0;
        const auto want = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        if (stream.write(const_cast<std::uint8_t*>(bytes.data() + done), want, &written) != vst3::kResultOk ||
            written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace ostrevane::vst3wrap
