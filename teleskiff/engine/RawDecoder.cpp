#include "RawDecoder.h"

#include "PixelOperations.h"

#include <algorithm>

namespace teleskiff {

namespace {

// A rectangle up to this size (a 64 x 64 tile of 4-byte pixels) is taken through the input's
// buffer whole.
constexpr std::size_t smallBytes = 64 * 64 * 4;

}  // namespace

RawDecoder::RawDecoder(const DecoderContext& context) : context_(context) {}

// Pixels are never converted: a rectangle as wide as the framebuffer, whose rows lie in one
// block, is read straight into it, and so are the rows of any other large one.
void RawDecoder::decode(const FramebufferRectangle& rect) {
    RectangleInput& input = context_.input;
    const std::size_t rowLength = std::size_t{rect.w} * context_.bytesPerPixel();
    const std::size_t length = rowLength * rect.h;
    if (length != 0 && length <= smallBytes) {
        decodeSmall(rect, rowLength);
        return;
    }
    input.ensure(FramebufferRectangle::headerSize, "RFBMessageEncodingRaw");
    input.skip(FramebufferRectangle::headerSize);
    if (rect.w == 0 || rect.h == 0) return;
    const pixelops::ImageBuffer destination = context_.destination(rect);
    if (rowLength == destination.rowBytes) {
        input.readInto(destination.data, rowLength * rect.h, "raw data read");
        return;
    }
    input.readRowsInto(destination.data, rowLength, rect.h, destination.rowBytes, "raw data read");
}

// Most rectangles are small (a text cell, a tile): header and pixels are made readable at once,
// which reads nothing for the header, whose bytes the read loop has already seen.
void RawDecoder::decodeSmall(const FramebufferRectangle& rect, std::size_t rowLength) {
    RectangleInput& input = context_.input;
    const std::size_t length = rowLength * rect.h;
    input.ensure(FramebufferRectangle::headerSize + length, "raw data read");
    const std::uint8_t* source = input.data() + FramebufferRectangle::headerSize;
    const pixelops::ImageBuffer destination = context_.destination(rect);
    std::uint8_t* to = destination.data;
    for (std::size_t row = 0; row < rect.h; ++row, to += destination.rowBytes, source += rowLength)
        pixelops::copyRow(to, source, rowLength);
    input.consume(FramebufferRectangle::headerSize + length);
}

}  // namespace teleskiff
