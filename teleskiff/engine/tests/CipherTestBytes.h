/*
 * Converts between bytes and lowercase hex, draws reproducible random bytes, and reverses the bit
 * order within bytes for the cipher tests.
 */
#pragma once

// Byte helpers shared by the cipher tests.

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ciphertest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes fromHex(std::string_view hex) {
    Bytes bytes;
    // Reads two digits at a time, and a trailing odd digit is dropped, so "abc" gives the single
    // byte 0xab. A pair that stoul cannot start parsing throws std::invalid_argument.
    for (std::size_t index = 0; index + 1 < hex.size(); index += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(index, 2)), nullptr, 16)));
    }
    return bytes;
}

inline std::string toHex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0xf];
    }
    return hex;
}

// Fixed seeds keep a failing case reproducible.
inline Bytes randomBytes(std::mt19937& generator, std::size_t count) {
    // Uses int rather than uint8_t because the standard distributions do not accept
    // character-sized types.
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes bytes(count);
    for (auto& value : bytes) value = static_cast<std::uint8_t>(byte(generator));
    return bytes;
}

inline std::uint8_t reversedBits(std::uint8_t byte) {
    std::uint8_t reversed = 0;
    // Bit i moves to bit 7 - i, so 0x0e (00001110) becomes 0x70 (01110000); applying it twice
    // gives the byte back.
    for (int bit = 0; bit < 8; ++bit) reversed = static_cast<std::uint8_t>(reversed | (((byte >> bit) & 1) << (7 - bit)));
    return reversed;
}

inline Bytes reversedBitsOfEachByte(std::span<const std::uint8_t> bytes) {
    Bytes reversed;
    for (std::uint8_t byte : bytes) reversed.push_back(reversedBits(byte));
    return reversed;
}

}  // namespace ciphertest
