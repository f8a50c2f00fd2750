#pragma once

#include "PixelOperations.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace teleskiff {

// Decodes one JPEG image into a rectangle of the framebuffer, in the layout the renderer reads
// JPEG rectangles in (see BitmapContext.h): blue, green, red and an unused byte for 4-byte
// pixels, 1-5-5-5 words (5-6-5 when the framebuffer's shader is 565) for 2-byte pixels. The
// image's first row goes to the rectangle's top row.
class JpegRectangleDrawer {
public:
    enum class Outcome { drawn, wrongSize, undecodable };

    struct Result {
        Outcome outcome;
        int width = 0;  // the image's size as its header gives it; 0 when it has none
        int height = 0;
        std::string error;  // the decoder's reason when undecodable
    };

    JpegRectangleDrawer();
    ~JpegRectangleDrawer();
    JpegRectangleDrawer(const JpegRectangleDrawer&) = delete;
    JpegRectangleDrawer& operator=(const JpegRectangleDrawer&) = delete;

    // Draws only an image exactly as large as `destination`: anything else would be scaled or
    // written outside the rectangle. 4-byte pixels are decoded in place; 2-byte pixels through
    // a scratch buffer. A corrupt image may leave part of the rectangle drawn.
    Result draw(const std::uint8_t* jpeg, std::size_t length, const pixelops::ImageBuffer& destination,
                std::size_t bytesPerPixel, bool shader565);

private:
    Result failure() const;
    bool decode16(const std::uint8_t* jpeg, std::size_t length, const pixelops::ImageBuffer& destination,
                  bool shader565);

    void* decompressor_;  // a TurboJPEG handle; null when the library could not make one
    std::vector<std::uint8_t> scratch_;
};

}  // namespace teleskiff
