// Reads typed values off the front of a fuzzer's input; past its end every
// value is zero, so a target never reads outside the bytes it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

namespace fuzz {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    template <class T>
    T take() {
        T value{};
        const std::size_t n = sizeof(T) < size_ ? sizeof(T) : size_;
        if (n != 0) std::memcpy(&value, data_, n);
        data_ += n;
        size_ -= n;
        return value;
    }

    std::span<const std::uint8_t> bytes(std::size_t count) {
        const std::size_t n = count < size_ ? count : size_;
        const std::span<const std::uint8_t> out(data_, n);
        data_ += n;
        size_ -= n;
        return out;
    }

    std::span<const std::uint8_t> rest() { return bytes(size_); }
    bool empty() const { return size_ == 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// A failed property: the fuzzer reports the input that led here.
inline void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace fuzz
