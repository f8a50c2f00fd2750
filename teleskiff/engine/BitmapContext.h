#pragma once

#include <cstdint>

namespace teleskiff {

// A drawing target that lies over the framebuffer's pixels, for decoders that draw whole
// images (JPEG) rather than copy pixel values. With 4 bytes per pixel: 8 bits per component in
// 32-bit little-endian words, the unused byte first (blue, green, red, unused in memory); with
// 2: 5 bits per component in 16-bit little-endian words, the top bit unused.
struct BitmapContext {
    std::uint8_t* pixels = nullptr;  // the framebuffer's localmemory; null before the first sizing
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t bytesPerRow = 0;
    std::uint8_t bytesPerPixel = 0;
};

}  // namespace teleskiff
