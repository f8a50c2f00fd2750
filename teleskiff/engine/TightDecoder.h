#pragma once

#include "DecoderContext.h"
#include "FramebufferRectangle.h"

#include <cstddef>
#include <cstdint>

namespace teleskiff {

class InflateStream;

// Decodes one Tight rectangle: the compression control byte with its stream resets, then the
// fill, JPEG or basic form (copy, palette or gradient filter; small data as they are, larger
// data inflated through one of the connection's four Tight streams).
class TightDecoder {
public:
    explicit TightDecoder(const DecoderContext& context);

    // The read position is at the rectangle's header; it is left after the rectangle's data.
    void decode(const FramebufferRectangle& rect);

private:
    // The filtered pixel data of a basic rectangle, and how much input they took.
    struct FilterData {
        const std::uint8_t* bytes;
        std::size_t length;
        std::size_t inputLength;
    };

    void refuseMismatchedPixelSize() const;
    void resetStreams(std::uint8_t control);
    void decodeFill(const FramebufferRectangle& rect);
    void decodeJpeg(const FramebufferRectangle& rect);
    void decodeBasic(const FramebufferRectangle& rect, std::uint8_t control, std::uint8_t filter);

    std::size_t readCompactLength();
    std::size_t readPalette();
    FilterData readFilterData(std::size_t dataSize, std::size_t needed, std::size_t streamIndex);
    [[noreturn]] void failInflate(std::size_t length, InflateStream& stream);

    void drawCopy(const FramebufferRectangle& rect, const std::uint8_t* data);
    void drawTwoColourPalette(const FramebufferRectangle& rect, const std::uint8_t* data);
    template <std::size_t PixelSize>
    void drawTwoColourPalette(const FramebufferRectangle& rect, const std::uint8_t* data);
    void drawIndexedPalette(const FramebufferRectangle& rect, const std::uint8_t* data);
    template <std::size_t PixelSize>
    void drawIndexedPalette(const FramebufferRectangle& rect, const std::uint8_t* data);
    void drawGradient(const FramebufferRectangle& rect, const std::uint8_t* data);
    bool shader565() const;

    DecoderContext context_;
    std::size_t pixelSize_;  // P = T: a TPIXEL is stored as it comes
};

}  // namespace teleskiff
