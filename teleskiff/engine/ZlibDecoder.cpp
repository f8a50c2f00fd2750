#include "ZlibDecoder.h"

#include "EngineLog.h"
#include "QBXConnectionException.h"

#include <zlib.h>

namespace teleskiff {

namespace {

constexpr std::size_t headerWithLength = FramebufferRectangle::headerSize + 4;

}  // namespace

ZlibDecoder::ZlibDecoder(const DecoderContext& context) : context_(context) {}

void ZlibDecoder::decode(const FramebufferRectangle& rect) {
    const std::size_t length = takeCompressedLength(context_.input, "zlib read RFBRect", "zlib length error");
    // An empty rectangle's bytes are still part of the stream: skipping them would put every
    // later rectangle out of step.
    const std::size_t produced = inflateShared(context_, rect, length);
    if (rect.w != 0 && rect.h != 0) draw(rect, produced);
    context_.input.consume(length);
}

std::size_t ZlibDecoder::takeCompressedLength(RectangleInput& input, const char* headerLabel,
                                              const char* lengthLabel) {
    input.ensure(headerWithLength, headerLabel);
    input.skip(FramebufferRectangle::headerSize);
    const std::size_t length = input.u32();
    input.ensure(length, lengthLabel);
    return length;
}

std::size_t ZlibDecoder::inflateShared(const DecoderContext& context, const FramebufferRectangle& rect,
                                       std::size_t length) {
    protocol& record = context.record;
    const InflateStream::Result result =
        record.zstream.inflateAll(context.input.data(), length, record.zlibbuffer.get(), record.zlibbuffersize);
    if (!result.ok) failInflate(context, rect);
    return result.produced;
}

void ZlibDecoder::failInflate(const DecoderContext& context, const FramebufferRectangle& rect) {
    const z_stream* stream = context.record.zstream.get();
    ENGINE_LOG_FOR(context.logOwner, "Zlib error: %d %d %d %d", static_cast<int>(stream->total_in),
                   static_cast<int>(stream->total_out), static_cast<int>(stream->avail_out),
                   static_cast<int>(std::size_t{rect.w} * rect.h * context.bytesPerPixel()));
    throw QBXConnectionException("VNCClient start: zlibread error");
}

// Fewer bytes than the rectangle's pixels would leave old bytes of the inflate buffer on the
// screen, more would mean the rectangle is not what the server meant: both end the connection.
void ZlibDecoder::draw(const FramebufferRectangle& rect, std::size_t produced) {
    const std::size_t bytesPerPixel = context_.bytesPerPixel();
    const std::size_t sourceRowBytes = std::size_t{rect.w} * bytesPerPixel;
    if (produced != sourceRowBytes * rect.h) failInflate(context_, rect);
    const pixelops::ImageBuffer source{context_.record.zlibbuffer.get(), rect.h, rect.w, sourceRowBytes};
    if (bytesPerPixel == 2) {
        pixelops::copyBuffer1555(source, context_.destination(rect));
    } else {
        pixelops::copyBuffer8888(source, context_.destination(rect));
    }
}

}  // namespace teleskiff
