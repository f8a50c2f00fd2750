#include "RawDecoder.h"

#include "PixelOperations.h"

#include <algorithm>

namespace teleskiff {

namespace {

// Rows that are not one block in the framebuffer are taken through the input's buffer in bands
// of about this many bytes.
constexpr std::size_t bandBytes = 256 * 1024;

}  // namespace

RawDecoder::RawDecoder(const DecoderContext& context) : context_(context) {}

// Pixels are never converted: a rectangle as wide as the framebuffer, whose rows lie in one
// block, is read straight into it; any other is copied row by row.
void RawDecoder::decode(const FramebufferRectangle& rect) {
    RectangleInput& input = context_.input;
    input.ensure(FramebufferRectangle::headerSize, "RFBMessageEncodingRaw");
    input.skip(FramebufferRectangle::headerSize);
    if (rect.w == 0 || rect.h == 0) return;
    const pixelops::ImageBuffer destination = context_.destination(rect);
    const std::size_t rowLength = std::size_t{rect.w} * context_.bytesPerPixel();
    if (rowLength == destination.rowBytes) {
        input.readInto(destination.data, rowLength * rect.h, "raw data read");
        return;
    }
    // Most such rectangles are small: one band, and no division to find the band's height.
    const std::size_t length = rowLength * rect.h;
    const std::size_t rowsPerBand = length <= bandBytes ? rect.h : std::max<std::size_t>(1, bandBytes / rowLength);
    for (std::size_t top = 0; top < rect.h; top += rowsPerBand) {
        const std::size_t rows = std::min<std::size_t>(rowsPerBand, rect.h - top);
        copyBand(destination, top, rows, rowLength);
    }
}

void RawDecoder::copyBand(const pixelops::ImageBuffer& destination, std::size_t top, std::size_t rows,
                          std::size_t rowLength) {
    RectangleInput& input = context_.input;
    input.ensure(rowLength * rows, "raw data read");
    const std::uint8_t* source = input.data();
    std::uint8_t* to = destination.data + top * destination.rowBytes;
    for (std::size_t row = 0; row < rows; ++row, to += destination.rowBytes, source += rowLength)
        pixelops::copyRow(to, source, rowLength);
    input.consume(rowLength * rows);
}

}  // namespace teleskiff
