#pragma once

#include "PixelOperations.h"

#include <cstdint>

namespace teleskiff {

// Undoes Tight's gradient filter. The server sent every pixel as its difference from a
// prediction made of the pixels to its left, above and above-left, so the rectangle is rebuilt
// from its top row down, each row predicted from the one already written above it.
class TightGradientFilter {
public:
    // `differences` holds the destination's width x height pixels, rows packed.
    // 4-byte pixels are predicted byte by byte, every byte of a pixel on its own.
    static void decode8888(const std::uint8_t* differences, const pixelops::ImageBuffer& destination);
    // 2-byte pixels are predicted colour by colour: 5-6-5 when `shader565`, otherwise 1-5-5-5
    // with the unused top bit cleared after the rectangle's first pixel.
    static void decode16(const std::uint8_t* differences, const pixelops::ImageBuffer& destination, bool shader565);
};

}  // namespace teleskiff
