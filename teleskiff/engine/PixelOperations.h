#pragma once

#include "EngineLog.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The pixel operations every decoder draws with. Pixels are copied and filled as the server sent
// them, never converted; 2-byte pixels go as pairs through the 4-byte operations where a row
// allows it.
namespace teleskiff::pixelops {

// A rectangle of pixels somewhere in memory: its first pixel, its size, and the distance in
// bytes from one row to the next.
struct ImageBuffer {
    std::uint8_t* data;
    std::size_t height;
    std::size_t width;
    std::size_t rowBytes;
};

// Fills with one 4-byte value, its bytes stored in memory order.
inline void fill8888(const ImageBuffer& destination, std::uint32_t value) {
    for (std::size_t row = 0; row < destination.height; ++row) {
        std::uint8_t* pixel = destination.data + row * destination.rowBytes;
        for (std::size_t column = 0; column < destination.width; ++column, pixel += 4) std::memcpy(pixel, &value, 4);
    }
}

inline void fill1555(const ImageBuffer& destination, std::uint16_t value) {
    const std::size_t pairs = destination.width / 2;
    if (destination.width % 2 != 0) {
        for (std::size_t row = 0; row < destination.height; ++row)
            std::memcpy(destination.data + row * destination.rowBytes + pairs * 4, &value, 2);
    }
    fill8888({destination.data, destination.height, pairs, destination.rowBytes}, std::uint32_t{value} * 65537u);
}

// Copies rows between two rectangles of the same buffer that may overlap: rows run away from
// the overlap, and each row moves overlap-safely.
inline void copyOverlappingRows(const ImageBuffer& source, const ImageBuffer& destination, std::size_t bytesPerPixel) {
    const std::size_t rowLength = source.width * bytesPerPixel;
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
        std::memcpy(destination.data + row * destination.rowBytes, source.data + row * source.rowBytes,
                    source.width * 4);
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

// Widens packed 3-byte pixels to 4 bytes: the alpha byte goes first, then the three bytes in
// their order.
inline void widenRGB888toARGB8888(const ImageBuffer& source, std::uint8_t alpha, const ImageBuffer& destination) {
    for (std::size_t row = 0; row < source.height; ++row) {
        const std::uint8_t* from = source.data + row * source.rowBytes;
        std::uint8_t* to = destination.data + row * destination.rowBytes;
        for (std::size_t column = 0; column < source.width; ++column, from += 3, to += 4) {
            to[0] = alpha;
            to[1] = from[0];
            to[2] = from[1];
            to[3] = from[2];
        }
    }
}

// Byte i of every destination pixel is byte map[i] of the source pixel; in place is allowed.
inline void permuteChannels8888(const ImageBuffer& source, const ImageBuffer& destination, const std::uint8_t map[4]) {
    for (std::size_t row = 0; row < source.height; ++row) {
        const std::uint8_t* from = source.data + row * source.rowBytes;
        std::uint8_t* to = destination.data + row * destination.rowBytes;
        for (std::size_t column = 0; column < source.width; ++column, from += 4, to += 4) {
            const std::uint8_t pixel[4] = {from[0], from[1], from[2], from[3]};
            for (int channel = 0; channel < 4; ++channel) to[channel] = pixel[map[channel] & 3];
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
