#pragma once

#include "PixelOperations.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace teleskiff {

// Draws rows of packed palette indexes, `Bits` bits each (1, 2 or 4), the first index of a byte
// in its most significant bits and each row starting on a new byte, as ZRLE's packed palettes and
// Tight's two-colour palettes send them. A table of every half byte's pixels is made once per
// palette: a whole byte then becomes its pixels in two copies of a few bytes, where index by
// index it took a shift, a lookup and a store per pixel, text's commonest case by far.
template <std::size_t BytesPerPixel, unsigned Bits>
class PackedIndexRows {
public:
    static_assert(Bits == 1 || Bits == 2 || Bits == 4, "indexes fill a half byte evenly");
    static_assert(BytesPerPixel == 2 || BytesPerPixel == 4, "pixels of the framebuffer");

    // `palette` holds at least 2^Bits colours, each in the first BytesPerPixel bytes of a word.
    explicit PackedIndexRows(const std::uint32_t* palette) {
        for (unsigned nibble = 0; nibble < halfBytes; ++nibble) {
            for (unsigned place = 0; place < pixelsPerNibble; ++place) {
                const unsigned index = (nibble >> (4 - Bits * (place + 1))) & indexMask;
                std::memcpy(table_[nibble] + place * BytesPerPixel, &palette[index], BytesPerPixel);
            }
        }
        for (unsigned index = 0; index <= indexMask; ++index) colours_[index] = palette[index];
    }

    // `rowLength` bytes of indexes a row; the bits after a row's last index are padding.
    void draw(const pixelops::ImageBuffer& destination, const std::uint8_t* indexes, std::size_t rowLength) const {
        const std::size_t wholeBytes = destination.width / indexesPerByte;
        const std::size_t tail = destination.width % indexesPerByte;
        for (std::size_t row = 0; row < destination.height; ++row, indexes += rowLength) {
            std::uint8_t* out = destination.data + row * destination.rowBytes;
            for (std::size_t byte = 0; byte < wholeBytes; ++byte, out += 2 * nibbleBytes) {
                const unsigned packed = indexes[byte];
                std::memcpy(out, table_[packed >> 4], nibbleBytes);
                std::memcpy(out + nibbleBytes, table_[packed & 0x0F], nibbleBytes);
            }
            if (tail != 0) drawTail(out, indexes[wholeBytes], tail);
        }
    }

private:
    static constexpr unsigned indexesPerByte = 8 / Bits;
    static constexpr unsigned pixelsPerNibble = 4 / Bits;
    static constexpr unsigned indexMask = (1u << Bits) - 1;
    static constexpr unsigned halfBytes = 16;
    static constexpr std::size_t nibbleBytes = pixelsPerNibble * BytesPerPixel;

    // The last, partly used byte of a row, index by index.
    void drawTail(std::uint8_t* out, unsigned packed, std::size_t count) const {
        for (unsigned place = 0; place < count; ++place)
            std::memcpy(out + place * BytesPerPixel, &colours_[(packed >> (8 - Bits * (place + 1))) & indexMask],
                        BytesPerPixel);
    }

    std::uint8_t table_[halfBytes][nibbleBytes];
    std::uint32_t colours_[indexMask + 1];
};

}  // namespace teleskiff
