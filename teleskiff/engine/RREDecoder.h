#pragma once

#include "DecoderContext.h"
#include "FramebufferRectangle.h"

#include <cstdint>

namespace teleskiff {

// Draws one RRE rectangle: a background over the whole rectangle, then one filled subrectangle
// after the other. Subrectangles are clipped to the rectangle, and they are read one at a time,
// so the count the server announces decides only how long the decoder reads.
class RREDecoder {
public:
    explicit RREDecoder(const DecoderContext& context);

    // Reads the rectangle from its header to its last subrectangle.
    void decode(const FramebufferRectangle& rect);

private:
    using Pixel = pixelops::Pixel;

    Pixel readPixel();
    void drawSubrectangle(const FramebufferRectangle& rect);
    void fill(const FramebufferRectangle& rect, std::uint32_t left, std::uint32_t top, std::uint32_t right,
              std::uint32_t bottom, const Pixel& pixel);

    DecoderContext context_;
};

}  // namespace teleskiff
