#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace teleskiff {

// Reads RFB's big-endian numbers one after the other from bytes already in hand (a message
// read whole, a header made readable by ensure). Reading past the bytes it was given is a
// caller's fault: std::out_of_range, never a read outside them.
class BigEndianCursor {
public:
    explicit BigEndianCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint8_t u8() { return take(1)[0]; }
    std::uint16_t u16() {
        const std::uint8_t* at = take(2);
        return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
    }
    std::uint32_t u32() {
        const std::uint8_t* at = take(4);
        return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
    }
    std::int32_t s32() { return static_cast<std::int32_t>(u32()); }
    void skip(std::size_t count) { take(count); }
    // The next `count` bytes as they are.
    const std::uint8_t* bytes(std::size_t count) { return take(count); }

    std::size_t position() const { return position_; }

private:
    const std::uint8_t* take(std::size_t count) {
        if (count > bytes_.size() - position_) throw std::out_of_range("read past the bytes in hand");
        const std::uint8_t* at = bytes_.data() + position_;
        position_ += count;
        return at;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace teleskiff
