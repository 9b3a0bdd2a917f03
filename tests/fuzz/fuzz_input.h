#pragma once
// A fuzz input read front to back as the arguments of the operations under
// test. Once the bytes run out every value reads as zero, so any input, even
// an empty one, is a complete case.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace fuzz {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

    std::uint16_t word() {
        const std::uint8_t low = byte();
        return static_cast<std::uint16_t>(byte() << 8 | low);
    }

    // The next count bytes, fewer where the input ends.
    std::string bytes(std::size_t count) {
        const std::size_t taken = count < left() ? count : left();
        std::string out(reinterpret_cast<const char*>(data_ + at_), taken);
        at_ += taken;
        return out;
    }

    // Bytes up to the next zero byte or the end, the zero taken too: a C
    // string the operation reads no further than.
    std::string text() {
        const void* zero = left() > 0 ? std::memchr(data_ + at_, 0, left()) : nullptr;
        const std::size_t length = zero != nullptr ? static_cast<const std::uint8_t*>(zero) - (data_ + at_) : left();
        std::string out = bytes(length);
        byte();
        return out;
    }

    std::size_t left() const { return size_ - at_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace fuzz
