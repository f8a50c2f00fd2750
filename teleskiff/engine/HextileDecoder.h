#pragma once

#include "DecoderContext.h"
#include "FramebufferRectangle.h"

#include <cstddef>
#include <cstdint>

namespace teleskiff {

// Draws one Hextile rectangle: tiles of 16 x 16 pixels (smaller at the right and bottom edges),
// row by row, each raw or a background with subrectangles. The background and foreground
// carry over from tile to tile and start at 0 with every rectangle. Subrectangles are clipped
// to their tile.
class HextileDecoder {
public:
    explicit HextileDecoder(const DecoderContext& context);

    // Reads the rectangle from its header to its last tile.
    void decode(const FramebufferRectangle& rect);

private:
    using Pixel = pixelops::Pixel;

    // A tile or a part of one, relative to the rectangle's corner.
    struct Area {
        std::uint32_t left, top, width, height;
    };

    void decodeTile(const Area& tile);
    void copyRawTile(const Area& tile);
    Pixel readPixel(const char* label);
    void drawSubrectangles(const Area& tile, std::uint8_t subencoding);
    void drawSubrectangle(const Area& tile, const Pixel& pixel, std::uint8_t position, std::uint8_t size);
    void fill(const Area& area, const Pixel& pixel);

    DecoderContext context_;
    FramebufferRectangle rect_{};
    Pixel background_{};
    Pixel foreground_{};
};

}  // namespace teleskiff
