#pragma once

#include "EngineLog.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The pixel operations every decoder draws with. Pixels are copied and filled as the server sent
// them, never converted; 2-byte pixels go as pairs through the 4-byte operations where a row
// allows it.
namespace teleskiff::pixelops {

// One pixel of 2 or 4 bytes as it lies in memory, in the first bytes of four.
using Pixel = std::array<std::uint8_t, 4>;

inline Pixel pixelAt(const std::uint8_t* bytes, std::size_t bytesPerPixel) {
    Pixel pixel{};
    if (bytesPerPixel == 4) {
        std::memcpy(pixel.data(), bytes, 4);
    } else {
        std::memcpy(pixel.data(), bytes, 2);
    }
    return pixel;
}

// A rectangle of pixels somewhere in memory: its first pixel, its size, and the distance in
// bytes from one row to the next.
struct ImageBuffer {
    std::uint8_t* data;
    std::size_t height;
    std::size_t width;
    std::size_t rowBytes;
};

// Copies one row of `length` bytes, a multiple of 2. Short rows (tiles, small rectangles) are
// copied inline in pieces of 16 bytes and less, which costs less than a call to memcpy.
inline void copyRow(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
    constexpr std::size_t shortRow = 128;
    if (length > shortRow) {
        std::memcpy(to, from, length);
        return;
    }
    std::size_t done = 0;
    for (; done + 16 <= length; done += 16) std::memcpy(to + done, from + done, 16);
    if (done + 8 <= length) {
        std::memcpy(to + done, from + done, 8);
        done += 8;
    }
    if (done + 4 <= length) {
        std::memcpy(to + done, from + done, 4);
        done += 4;
    }
    if (done + 2 <= length) std::memcpy(to + done, from + done, 2);
}

// Writes `count` copies of one 4-byte value from `row` on, in 16-byte stores of a block held in
// registers, four to a turn. Stores alone cost less than copying an already written part onto
// the rest: a copy reads as much as it writes, and a long span outruns the first-level cache.
inline void fillRow8888(std::uint8_t* row, std::size_t count, std::uint32_t value) {
    constexpr std::size_t blockPixels = 4;
    constexpr std::size_t turnPixels = 4 * blockPixels;
    const std::uint32_t block[blockPixels] = {value, value, value, value};
    std::size_t column = 0;
    for (; column + turnPixels <= count; column += turnPixels) {
        std::uint8_t* at = row + column * 4;
        std::memcpy(at, block, sizeof block);
        std::memcpy(at + sizeof block, block, sizeof block);
        std::memcpy(at + 2 * sizeof block, block, sizeof block);
        std::memcpy(at + 3 * sizeof block, block, sizeof block);
    }
    for (; column + blockPixels <= count; column += blockPixels) std::memcpy(row + column * 4, block, sizeof block);
    for (; column < count; ++column) std::memcpy(row + column * 4, &value, 4);
}

// Fills with one 4-byte value, its bytes stored in memory order, row by row.
inline void fill8888(const ImageBuffer& destination, std::uint32_t value) {
    for (std::size_t row = 0; row < destination.height; ++row)
        fillRow8888(destination.data + row * destination.rowBytes, destination.width, value);
}

inline void fill1555(const ImageBuffer& destination, std::uint16_t value) {
    const std::size_t pairs = destination.width / 2;
    if (destination.width % 2 != 0) {
        for (std::size_t row = 0; row < destination.height; ++row)
            std::memcpy(destination.data + row * destination.rowBytes + pairs * 4, &value, 2);
    }
    fill8888({destination.data, destination.height, pairs, destination.rowBytes}, std::uint32_t{value} * 65537u);
}

// Fills with one pixel of 2 or 4 bytes.
inline void fillWithPixel(const ImageBuffer& destination, const Pixel& pixel, std::size_t bytesPerPixel) {
    if (bytesPerPixel == 4) {
        std::uint32_t value = 0;
        std::memcpy(&value, pixel.data(), 4);
        fill8888(destination, value);
    } else {
        std::uint16_t value = 0;
        std::memcpy(&value, pixel.data(), 2);
        fill1555(destination, value);
    }
}

// Copies rows between two rectangles of the same buffer that may overlap: rows run away from
// the overlap, and each row moves overlap-safely. Rows that fill their stride lie in one block,
// which moves as one.
inline void copyOverlappingRows(const ImageBuffer& source, const ImageBuffer& destination, std::size_t bytesPerPixel) {
    const std::size_t rowLength = source.width * bytesPerPixel;
    if (rowLength == source.rowBytes && rowLength == destination.rowBytes) {
        std::memmove(destination.data, source.data, rowLength * source.height);
        return;
    }
    if (destination.data < source.data) {
        for (std::size_t row = 0; row < source.height; ++row)
            std::memmove(destination.data + row * destination.rowBytes, source.data + row * source.rowBytes, rowLength);
    } else {
        for (std::size_t row = source.height; row-- > 0;)
            std::memmove(destination.data + row * destination.rowBytes, source.data + row * source.rowBytes, rowLength);
    }
}

inline void copyRect8888(const ImageBuffer& source, const ImageBuffer& destination) {
    if (source.data == destination.data) {
        ENGINE_LOG_FOR(source.data, "vImageCopyRect_ARGB8888: source == destination");
        return;
    }
    copyOverlappingRows(source, destination, 4);
}

inline void copyRect1555(const ImageBuffer& source, const ImageBuffer& destination) {
    if (source.data == destination.data) {
        ENGINE_LOG_FOR(source.data, "vImageCopyRect_ARGB1555: source == destination");
        return;
    }
    copyOverlappingRows(source, destination, 2);
}

// Copies between two separate buffers of the same width and height, each at its own row stride.
inline void copyBuffer8888(const ImageBuffer& source, const ImageBuffer& destination) {
    for (std::size_t row = 0; row < source.height; ++row)
        copyRow(destination.data + row * destination.rowBytes, source.data + row * source.rowBytes, source.width * 4);
}

inline void copyBuffer1555(const ImageBuffer& source, const ImageBuffer& destination) {
    const std::size_t pairs = source.width / 2;
    if (source.width % 2 != 0) {
        for (std::size_t row = 0; row < source.height; ++row)
            std::memcpy(destination.data + row * destination.rowBytes + pairs * 4,
                        source.data + row * source.rowBytes + pairs * 4, 2);
    }
    copyBuffer8888({source.data, source.height, pairs, source.rowBytes},
                   {destination.data, destination.height, pairs, destination.rowBytes});
}

// Widens packed 3-byte pixels to 4 bytes: the three bytes in their order, then a zero byte.
inline void widenRGB888toRGB0(const ImageBuffer& source, const ImageBuffer& destination) {
    for (std::size_t row = 0; row < source.height; ++row) {
        const std::uint8_t* from = source.data + row * source.rowBytes;
        std::uint8_t* to = destination.data + row * destination.rowBytes;
        for (std::size_t column = 0; column < source.width; ++column, from += 3, to += 4) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 0;
        }
    }
}

// Packs 3-byte red, green, blue pixels into 16-bit 1-5-5-5 words in host byte order (the unused
// top bit 0): the layout 2-byte JPEG rectangles are drawn in.
inline void packRGB888toRGB555(const ImageBuffer& source, const ImageBuffer& destination) {
    for (std::size_t row = 0; row < source.height; ++row) {
        const std::uint8_t* from = source.data + row * source.rowBytes;
        std::uint8_t* to = destination.data + row * destination.rowBytes;
        for (std::size_t column = 0; column < source.width; ++column, from += 3, to += 2) {
            const auto value = static_cast<std::uint16_t>((from[0] >> 3) << 10 | (from[1] >> 3) << 5 | from[2] >> 3);
            std::memcpy(to, &value, 2);
        }
    }
}

// 1-5-5-5 to 5-6-5 on 16-bit host-order words: bits 5 to 14 move up one place, bit 15 drops out,
// the new green low bit is 0 and blue stays. In place is allowed.
inline void convertRGB555toRGB565(const ImageBuffer& source, const ImageBuffer& destination) {
    for (std::size_t row = 0; row < source.height; ++row) {
        const std::uint8_t* from = source.data + row * source.rowBytes;
        std::uint8_t* to = destination.data + row * destination.rowBytes;
        for (std::size_t column = 0; column < source.width; ++column, from += 2, to += 2) {
            std::uint16_t value = 0;
            std::memcpy(&value, from, 2);
            value = static_cast<std::uint16_t>((value & 0x7FE0u) << 1 | (value & 0x001Fu));
            std::memcpy(to, &value, 2);
        }
    }
}

}  // namespace teleskiff::pixelops
