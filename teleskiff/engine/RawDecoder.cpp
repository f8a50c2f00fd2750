#include "RawDecoder.h"

#include "PixelOperations.h"

namespace teleskiff {

RawDecoder::RawDecoder(const DecoderContext& context) : context_(context) {}

void RawDecoder::decode(const FramebufferRectangle& rect) {
    RectangleInput& input = context_.input;
    input.ensure(FramebufferRectangle::headerSize, "RFBMessageEncodingRaw");
    input.skip(FramebufferRectangle::headerSize);
    if (rect.w == 0 || rect.h == 0) return;
    const std::size_t bytesPerPixel = context_.bytesPerPixel();
    const std::size_t rowLength = std::size_t{rect.w} * bytesPerPixel;
    const std::size_t length = rowLength * rect.h;
    input.ensure(length, "raw data read");
    // The copy only reads its source; the buffer description has no read-only form.
    const pixelops::ImageBuffer source{const_cast<std::uint8_t*>(input.data()), rect.h, rect.w, rowLength};
    if (bytesPerPixel == 2) {
        pixelops::copyBuffer1555(source, context_.destination(rect));
    } else {
        pixelops::copyBuffer8888(source, context_.destination(rect));
    }
    input.consume(length);
}

}  // namespace teleskiff
