// A growable byte stream for component and controller states. Lives on the
// stack of one state operation. Command thread.
#pragma once

#include <cstdint>
#include <vector>

#include "vst3host/host_object.hpp"

namespace ostrevane::vst3host {

class MemoryStream final : public EmbeddedObject<vst3::IBStream, vst3::iidIBStream> {
public:
    MemoryStream() = default;
    // Starts at position 0 over a copy of `bytes`; false when out of memory.
    bool assign(const std::uint8_t* bytes, std::size_t size) noexcept;

    // Reading at or past the end reads nothing and succeeds.
    tresult OSTREVANE_VST3_CALL read(void* buffer, std::int32_t numBytes, std::int32_t* numBytesRead) override;
    // Grows the stream (new bytes zero) when writing past its end.
    tresult OSTREVANE_VST3_CALL write(void* buffer, std::int32_t numBytes, std::int32_t* numBytesWritten) override;
    // A position past the end is allowed, one below 0 is not.
    tresult OSTREVANE_VST3_CALL seek(std::int64_t pos, std::int32_t mode, std::int64_t* result) override;
    tresult OSTREVANE_VST3_CALL tell(std::int64_t* pos) override;

    const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }
    void rewind() noexcept { position_ = 0; }

private:
    std::vector<std::uint8_t> bytes_;
    std::int64_t position_ = 0;
};

}  // namespace ostrevane::vst3host
