#pragma once

#include "DecoderContext.h"
#include "FramebufferRectangle.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace teleskiff {

// The ZRLE encoding: a rectangle's tiles of 64 x 64 pixels, each raw, solid, packed palette or
// run-length encoded, deflated on the connection's shared stream. Every read is checked against
// the bytes the inflate produced: a rectangle whose data end early, or whose tile has no valid
// subencoding, stops there and keeps the rest of its old pixels. Runs are cut at the tile's end
// and palette indexes beyond the palette read zero pixels. Runs are written as fills of row
// spans and packed indexes a row at a time.
class ZRLEDecoder {
public:
    explicit ZRLEDecoder(const DecoderContext& context);

    // Reads the rectangle from its header on and draws it; the rectangle's data are consumed.
    void decode(const FramebufferRectangle& rect);

private:
    void refuseUnsupportedPixelSizes() const;
    template <std::size_t BytesPerPixel>
    void drawTiles(const FramebufferRectangle& rect, std::size_t produced);
    template <std::size_t BytesPerPixel>
    bool drawTile(const pixelops::ImageBuffer& destination);
    std::optional<std::uint32_t> takeSolidTile();
    bool drawRaw(const pixelops::ImageBuffer& destination);
    template <std::size_t BytesPerPixel>
    bool drawPackedPalette(const pixelops::ImageBuffer& destination, std::size_t paletteSize);
    template <std::size_t BytesPerPixel>
    bool drawPlainRuns(const pixelops::ImageBuffer& destination);
    template <std::size_t BytesPerPixel>
    bool drawPaletteRuns(const pixelops::ImageBuffer& destination, std::size_t paletteSize);

    // Reading the inflated data; null or false when they end first.
    const std::uint8_t* take(std::size_t count);
    bool takePixel(std::uint32_t& pixel);
    bool takeRunLength(std::size_t& length);
    bool takePalette(std::size_t size);

    // Pixels travel as the framebuffer's bytes in the first bytes of a word.
    std::uint32_t framebufferPixel(const std::uint8_t* cpixel) const;

    // Solid tiles of one colour next to each other in a row of tiles, not yet drawn.
    struct SolidSpan {
        std::size_t left = 0;
        std::size_t width = 0;
        std::uint32_t pixel = 0;
    };

    DecoderContext context_;
    std::size_t bytesPerPixel_;
    std::size_t cpixelSize_;
    const std::uint8_t* data_ = nullptr;  // the next inflated byte
    const std::uint8_t* end_ = nullptr;   // one past the last
};

}  // namespace teleskiff
