#include "vst3host/memory_stream.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ostrevane::vst3host {

bool MemoryStream::assign(const std::uint8_t* bytes, std::size_t size) noexcept {
    try {
        bytes_.assign(bytes, bytes + size);
    } catch (...) {
        return false;
    }
    position_ = 0;
    return true;
}

tresult MemoryStream::read(void* buffer, std::int32_t numBytes, std::int32_t* numBytesRead) {
    if (!buffer || numBytes < 0) return vst3::kInvalidArgument;
    const auto size = static_cast<std::int64_t>(bytes_.size());
    const std::int64_t available = position_ < size ? size - position_ : 0;
    const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(numBytes, available));
    if (count > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(count));
    position_ += count;
    if (numBytesRead) *numBytesRead = count;
    return vst3::kResultOk;
}

tresult MemoryStream::write(void* buffer, std::int32_t numBytes, std::int32_t* numBytesWritten) {
    if (!buffer || numBytes < 0) return vst3::kInvalidArgument;
    if (position_ > std::numeric_limits<std::int64_t>::max() - numBytes) return vst3::kInvalidArgument;
    const std::int64_t end = position_ + numBytes;
    if (static_cast<std::uint64_t>(end) > std::numeric_limits<std::size_t>::max()) return vst3::kOutOfMemory;
    if (end > static_cast<std::int64_t>(bytes_.size())) {
        try {
            bytes_.resize(static_cast<std::size_t>(end), 0);
        } catch (...) {
            return vst3::kOutOfMemory;
        }
    }
    if (numBytes > 0) std::memcpy(bytes_.data() + position_, buffer, static_cast<std::size_t>(numBytes));
    position_ = end;
    if (numBytesWritten) *numBytesWritten = numBytes;
    return vst3::kResultOk;
}

tresult MemoryStream::seek(std::int64_t pos, std::int32_t mode, std::int64_t* result) {
    std::int64_t base = 0;
    switch (mode) {
    case vst3::kIBSeekSet: base = 0; break;
    case vst3::kIBSeekCur: base = position_; break;
    case vst3::kIBSeekEnd: base = static_cast<std::int64_t>(bytes_.size()); break;
    default: return vst3::kInvalidArgument;
    }
    std::int64_t target = 0;
    if (__builtin_add_overflow(base, pos, &target) || target < 0) return vst3::kInvalidArgument;
    position_ = target;
    if (result) *result = position_;
    return vst3::kResultOk;
}

tresult MemoryStream::tell(std::int64_t* pos) {
    if (!pos) return vst3::kInvalidArgument;
    *pos = position_;
    return vst3::kResultOk;
}

}  // namespace ostrevane::vst3host
