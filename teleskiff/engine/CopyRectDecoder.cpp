/*
 * Decodes CopyRect rectangles by reading a source position after the rectangle header and copying
 * that many pixels from elsewhere in the same framebuffer into the rectangle. The source is
 * checked against the screen size before any pixel is touched, and the pixel size picks the 16-bit
 * or 32-bit copy routine.
 */
#include "CopyRectDecoder.h"

#include "EngineLog.h"
#include "PixelOperations.h"
#include "QBXConnectionException.h"

namespace teleskiff {

namespace {

constexpr std::size_t sourcePositionSize = 4;

}  // namespace

CopyRectDecoder::CopyRectDecoder(const DecoderContext& context) : context_(context) {}

void CopyRectDecoder::decode(const FramebufferRectangle& rect) {
    RectangleInput& input = context_.input;
    input.ensure(FramebufferRectangle::headerSize + sourcePositionSize, "RFBMessageEncodingCopyRect");
    // The header was already parsed into rect; it is skipped so the cursor reaches the source
    // position.
    input.skip(FramebufferRectangle::headerSize);
    const std::uint32_t sourceX = input.u16();
    const std::uint32_t sourceY = input.u16();
    // The empty case returns only after the position is consumed, keeping the stream aligned for
    // the next rectangle.
    if (rect.w == 0 || rect.h == 0) return;
    // In 32 bits, so that a 16-bit position plus size cannot wrap.
    if (sourceX + rect.w > context_.screen.width || sourceY + rect.h > context_.screen.height) {
        ENGINE_LOG_FOR(context_.logOwner, "CopyRect source outside the framebuffer: %u %u %d %d", sourceX, sourceY,
                       rect.w, rect.h);
        throw QBXConnectionException("VNCProtocol read: Rectangle of weird size received");
    }
    const std::size_t bytesPerPixel = context_.bytesPerPixel();
    const std::size_t rowBytes = context_.rowBytes();
    // The source starts at the same row and column offset as any pixel: e.g. sourceX 10, sourceY
    // 2, rowBytes 4096, 4 bytes per pixel gives 2 × 4096 + 40 = 8232 bytes in.
    const pixelops::ImageBuffer source{context_.screen.localmemory + sourceY * rowBytes + sourceX * bytesPerPixel,
                                       rect.h, rect.w, rowBytes};
    if (bytesPerPixel == 2) {
        pixelops::copyRect1555(source, context_.destination(rect));
    } else {
        pixelops::copyRect8888(source, context_.destination(rect));
    }
}

}  // namespace teleskiff
