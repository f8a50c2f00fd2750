#pragma once

#include "DecoderContext.h"
#include "FramebufferRectangle.h"

#include <cstddef>
#include <cstdint>

namespace teleskiff {

// The ZRLE encoding: a rectangle's tiles of 64 x 64 pixels, each raw, solid, packed palette or
// run-length encoded, deflated on the connection's shared stream. Every read is checked against
// the bytes the inflate produced: a rectangle whose data end early, or whose tile has no valid
// subencoding, stops there and keeps the rest of its old pixels. Runs are cut at the tile's end
// and palette indexes beyond the palette read zero pixels.
class ZRLEDecoder {
public:
    explicit ZRLEDecoder(const DecoderContext& context);

    // Reads the rectangle from its header on and draws it; the rectangle's data are consumed.
    void decode(const FramebufferRectangle& rect);

private:
    void refuseUnsupportedPixelSizes() const;
    void drawTiles(const FramebufferRectangle& rect, std::size_t produced);
    bool drawTile(const pixelops::ImageBuffer& destination);
    bool drawRaw(const pixelops::ImageBuffer& destination);
    bool drawSolid(const pixelops::ImageBuffer& destination);
    bool drawPackedPalette(const pixelops::ImageBuffer& destination, std::size_t paletteSize);
    bool drawPlainRuns(const pixelops::ImageBuffer& destination);
    bool drawPaletteRuns(const pixelops::ImageBuffer& destination, std::size_t paletteSize);

    // Reading the inflated data; null or false when they end first.
    std::uint8_t* take(std::size_t count);
    bool takePixel(std::uint32_t& pixel);
    bool takeRunLength(std::size_t& length);
    bool takePalette(std::size_t size);

    // Pixels travel as the framebuffer's bytes in the first bytesPerPixel_ bytes of a word.
    std::uint32_t framebufferPixel(const std::uint8_t* cpixel) const;
    void putPixels(const pixelops::ImageBuffer& destination, std::size_t& written, std::uint32_t pixel,
                   std::size_t count) const;
    void fill(const pixelops::ImageBuffer& destination, std::uint32_t pixel) const;

    DecoderContext context_;
    std::size_t bytesPerPixel_;
    std::size_t cpixelSize_;
    std::uint8_t* data_ = nullptr;  // the next inflated byte
    std::uint8_t* end_ = nullptr;   // one past the last
};

}  // namespace teleskiff
