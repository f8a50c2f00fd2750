/*
 * Decodes one Tight rectangle from the connection's input into the framebuffer. decode checks the
 * pixel size, reads the control byte and any filter byte, resets the inflate streams that byte
 * names, then dispatches on its form. The basic form reads an optional palette, then raw or
 * inflated filter data, draws them and consumes the input. The palette, inflate streams, inflate
 * buffer and JPEG drawer all live in the connection's record, so their state carries over from one
 * rectangle to the next.
 */
#include "TightDecoder.h"

#include "EngineLog.h"
#include "InflateStream.h"
#include "JpegRectangleDrawer.h"
#include "PackedIndexRows.h"
#include "QBXConnectionException.h"
#include "TightGradientFilter.h"

#include <zlib.h>

#include <cstring>

namespace teleskiff {

namespace {

constexpr const char* headerLabel = "RFBMessageEncodingTight read RFBRect";
constexpr const char* fillLabel = "RFBMessageEncodingTight read fill";
constexpr const char* paletteCountLabel = "RFBMessageEncodingTight read palette 1";
constexpr const char* paletteLabel = "RFBMessageEncodingTight read palette 2";
constexpr const char* compactLengthLabel = "Tight read compressedlen";
constexpr const char* dataLabel = "Tight read compressed data";
constexpr const char* jpegLabel = "Tight read jpeg data";

constexpr std::size_t headerSize = FramebufferRectangle::headerSize;

constexpr std::uint8_t formMask = 0xF0;
constexpr std::uint8_t fillForm = 0x80;
constexpr std::uint8_t jpegForm = 0x90;
constexpr std::uint8_t explicitFilterBit = 0x40;
constexpr std::uint8_t streamBits = 0x30;

constexpr std::uint8_t copyFilter = 0;
constexpr std::uint8_t paletteFilter = 1;
constexpr std::uint8_t gradientFilter = 2;

// Data shorter than this come as they are, without a length.
constexpr std::size_t smallDataLimit = 12;
// Where the second colour of a two-colour palette is kept.
constexpr std::size_t secondColourEntry = 128;

std::size_t bitRowBytes(std::size_t width) {
    return (width + 7) / 8;
}

// Every form other than fill and JPEG, upper nibbles 0xA0 to 0xF0 included, is decoded as basic.
bool isBasicForm(std::uint8_t control) {
    const std::uint8_t form = control & formMask;
    return form != fillForm && form != jpegForm;
}

bool isEmpty(const FramebufferRectangle& rect) {
    return rect.w == 0 || rect.h == 0;
}

}  // namespace

TightDecoder::TightDecoder(const DecoderContext& context)
    : context_(context), pixelSize_(context.record.tightcompressedpixelsize) {}

// Only the header and the control byte are ensured first (and the filter byte when there is
// one): a small rectangle at the end of an update may be followed by nothing more.
void TightDecoder::decode(const FramebufferRectangle& rect) {
    refuseMismatchedPixelSize();
    RectangleInput& input = context_.input;
    input.ensure(headerSize + 1, headerLabel);
    input.skip(headerSize);
    const std::uint8_t control = input.u8();
    std::uint8_t filter = copyFilter;
    // A filter byte follows only in the basic form with bit 0x40 set; otherwise copy is assumed.
    if (isBasicForm(control) && (control & explicitFilterBit) != 0) {
        input.ensure(1, headerLabel);
        filter = input.u8();
    }
    // Resets come before dispatch, so fill and JPEG rectangles also reset the streams they name.
    resetStreams(control);
    switch (control & formMask) {
        case fillForm:
            decodeFill(rect);
            break;
        case jpegForm:
            decodeJpeg(rect);
            break;
        default:
            decodeBasic(rect, control, filter);
    }
}

// TPIXELs are stored as they come, so their size must be the framebuffer's pixel size.
void TightDecoder::refuseMismatchedPixelSize() const {
    // Checked before any input is read, so a mismatch throws with the read position still at the
    // header.
    if (pixelSize_ == context_.bytesPerPixel()) return;
    ENGINE_LOG_FOR(context_.logOwner, "Tight pixels of %d bytes cannot be drawn into pixels of %d bytes",
                   static_cast<int>(pixelSize_), static_cast<int>(context_.bytesPerPixel()));
    throw QBXConnectionException("VNCClient tight: unsupported pixel size");
}

void TightDecoder::resetStreams(std::uint8_t control) {
    for (std::size_t index = 0; index < context_.record.tightstream.size(); ++index) {
        // Bit i resets stream i: control 0x35 resets streams 0 and 2, then reads a copy rectangle
        // through stream 3.
        if ((control >> index & 1) == 0) continue;
        // A failed reset is only logged, and the rectangle is still decoded.
        if (inflateReset(context_.record.tightstream[index].get()) != Z_OK)
            ENGINE_LOG_FOR(context_.logOwner, "Error resetting tightstream %d", static_cast<int>(index));
    }
}

void TightDecoder::decodeFill(const FramebufferRectangle& rect) {
    RectangleInput& input = context_.input;
    // The pixel is consumed even for an empty rectangle, so the input stays in step.
    input.ensure(pixelSize_, fillLabel);
    if (!isEmpty(rect))
        pixelops::fillWithPixel(context_.destination(rect), pixelops::pixelAt(input.data(), pixelSize_), pixelSize_);
    input.consume(pixelSize_);
}

// An image that cannot be drawn is skipped: its bytes are consumed and the connection goes on.
void TightDecoder::decodeJpeg(const FramebufferRectangle& rect) {
    RectangleInput& input = context_.input;
    const std::size_t length = readCompactLength();
    input.ensure(length, jpegLabel);
    // An empty rectangle gets a null-data buffer of its own size instead of a framebuffer address.
    const pixelops::ImageBuffer destination = isEmpty(rect)
                                                  ? pixelops::ImageBuffer{nullptr, rect.h, rect.w, context_.rowBytes()}
                                                  : context_.destination(rect);
    const JpegRectangleDrawer::Result result =
        context_.record.jpegdrawer.draw(input.data(), length, destination, context_.bytesPerPixel(), shader565());
    if (result.outcome == JpegRectangleDrawer::Outcome::wrongSize) {
        ENGINE_LOG_FOR(context_.logOwner, "Tight JPEG of %dx%d for a rectangle of %dx%d skipped", result.width,
                       result.height, rect.w, rect.h);
    } else if (result.outcome == JpegRectangleDrawer::Outcome::undecodable) {
        ENGINE_LOG_FOR(context_.logOwner, "Tight JPEG not decoded: %s", result.error.c_str());
    }
    input.consume(length);
}

void TightDecoder::decodeBasic(const FramebufferRectangle& rect, std::uint8_t control, std::uint8_t filter) {
    const std::size_t colours = filter == paletteFilter ? readPalette() : 0;
    const std::size_t pixels = std::size_t{rect.w} * rect.h;
    std::size_t dataSize = pixelSize_ * pixels;
    // Copy and gradient take pixelSize_ bytes per pixel. A two-colour palette takes one bit per
    // pixel with rows padded to whole bytes, so 10x3 gives 3 * 2 = 6. Other palettes take one
    // index byte per pixel.
    if (filter == paletteFilter) dataSize = colours == 2 ? rect.h * bitRowBytes(rect.w) : pixels;
    const bool known = filter == copyFilter || filter == paletteFilter || filter == gradientFilter;
    // An unknown filter needs nothing from inflate, so its data are still read and consumed to
    // stay in step but never drawn.
    const FilterData data = readFilterData(dataSize, known ? dataSize : 0, (control & streamBits) >> 4);
    if (!known) {
        ENGINE_LOG_FOR(context_.logOwner, "Not coded yet %d", filter);
    } else if (!isEmpty(rect)) {
        if (filter == copyFilter) {
            drawCopy(rect, data.bytes);
        } else if (filter == gradientFilter) {
            drawGradient(rect, data.bytes);
        } else if (colours == 2) {
            drawTwoColourPalette(rect, data.bytes);
        } else {
            drawIndexedPalette(rect, data.bytes);
        }
    }
    // The input advances by the raw size or the compact length, not by the inflated size.
    context_.input.consume(data.inputLength);
}

// One to three bytes, seven bits each from the lowest, the third byte giving all eight; each
// byte is ensured only once the one before asks for it.
std::size_t TightDecoder::readCompactLength() {
    RectangleInput& input = context_.input;
    std::size_t length = 0;
    for (std::size_t index = 0; index < 3; ++index) {
        input.ensure(1, compactLengthLabel);
        const std::uint8_t byte = input.u8();
        // The third byte is taken whole. 0x90 0x4E gives 0x10 | 78 << 7 = 10000, and the largest
        // three-byte length is 4194303.
        if (index == 2) return length | std::size_t{byte} << 14;
        length |= std::size_t{byte & 0x7Fu} << (7 * index);
        if ((byte & 0x80) == 0) return length;
    }
    return length;
}

// Indexes at or beyond the palette's size find zero-filled entries, never a stale colour or
// memory outside the palette.
std::size_t TightDecoder::readPalette() {
    RectangleInput& input = context_.input;
    input.ensure(1, paletteCountLabel);
    // The count byte holds one less than the number of colours, so there are 1 to 256.
    const std::size_t colours = std::size_t{input.u8()} + 1;
    input.ensure(colours * pixelSize_, paletteLabel);
    const std::uint8_t* entries = input.data();
    auto& palette = context_.record.uncompressedpalette;
    // Two colours go to entries 0 and 128 without clearing the rest; drawTwoColourPalette reads
    // only those two.
    if (colours == 2) {
        std::memcpy(&palette[0], entries, pixelSize_);
        std::memcpy(&palette[secondColourEntry], entries + pixelSize_, pixelSize_);
    } else {
        palette.fill(0);
        for (std::size_t entry = 0; entry < colours; ++entry)
            std::memcpy(&palette[entry], entries + entry * pixelSize_, pixelSize_);
    }
    input.consume(colours * pixelSize_);
    return colours;
}

// Every length goes through ensure first, which refuses what the connection does not accept.
// Inflated output shorter than the filter needs fails like a broken stream.
TightDecoder::FilterData TightDecoder::readFilterData(std::size_t dataSize, std::size_t needed,
                                                      std::size_t streamIndex) {
    RectangleInput& input = context_.input;
    // Below 12 bytes the data come straight from the input. Examples are the 1 byte of an 8x1
    // two-colour rectangle and the 8 bytes of a 2x1 copy rectangle of 4-byte pixels.
    if (dataSize < smallDataLimit) {
        input.ensure(dataSize, dataLabel);
        return {input.data(), dataSize, dataSize};
    }
    const std::size_t length = readCompactLength();
    input.ensure(length, dataLabel);
    protocol& record = context_.record;
    InflateStream& stream = record.tightstream[streamIndex];
    // The whole compressed block is inflated in one call into the record's buffer, which the
    // returned bytes point into.
    const InflateStream::Result result =
        stream.inflateAll(input.data(), length, record.zlibbuffer.get(), record.zlibbuffersize);
    // needed equals dataSize for known filters, so short output throws before any drawing; output
    // beyond it is ignored.
    if (!result.ok || result.produced < needed) failInflate(length, stream);
    return {record.zlibbuffer.get(), result.produced, length};
}

void TightDecoder::failInflate(std::size_t length, InflateStream& stream) {
    // Logs the compressed length and the stream's counters, then throws.
    const z_stream* state = stream.get();
    ENGINE_LOG_FOR(context_.logOwner, "Tight Zlib error: %d %d %d %d", static_cast<int>(length),
                   static_cast<int>(state->total_in), static_cast<int>(state->total_out),
                   static_cast<int>(state->avail_out));
    throw QBXConnectionException("VNCClient tight: zlibread error");
}

void TightDecoder::drawCopy(const FramebufferRectangle& rect, const std::uint8_t* data) {
    // Filter data rows are packed at w * pixelSize_ bytes each, whatever the framebuffer's row
    // length.
    const pixelops::ImageBuffer source{const_cast<std::uint8_t*>(data), rect.h, rect.w, rect.w * pixelSize_};
    // Two-byte pixels take the 1555 copy; any other size takes the 8888 one.
    if (pixelSize_ == 2) {
        pixelops::copyBuffer1555(source, context_.destination(rect));
    } else {
        pixelops::copyBuffer8888(source, context_.destination(rect));
    }
}

void TightDecoder::drawTwoColourPalette(const FramebufferRectangle& rect, const std::uint8_t* data) {
    if (pixelSize_ == 2) {
        drawTwoColourPalette<2>(rect, data);
    } else {
        drawTwoColourPalette<4>(rect, data);
    }
}

// Bits from the most significant down; the bits left over at the end of a row are padding.
template <std::size_t PixelSize>
void TightDecoder::drawTwoColourPalette(const FramebufferRectangle& rect, const std::uint8_t* data) {
    const std::uint32_t colours[2] = {context_.record.uncompressedpalette[0],
                                      context_.record.uncompressedpalette[secondColourEntry]};
    // Each row takes bitRowBytes(rect.w) input bytes: at width 10 that is 2 bytes with 6 padding
    // bits.
    PackedIndexRows<PixelSize, 1>(colours).draw(context_.destination(rect), data, bitRowBytes(rect.w));
}

void TightDecoder::drawIndexedPalette(const FramebufferRectangle& rect, const std::uint8_t* data) {
    if (pixelSize_ == 2) {
        drawIndexedPalette<2>(rect, data);
    } else {
        drawIndexedPalette<4>(rect, data);
    }
}

template <std::size_t PixelSize>
void TightDecoder::drawIndexedPalette(const FramebufferRectangle& rect, const std::uint8_t* data) {
    const pixelops::ImageBuffer destination = context_.destination(rect);
    const auto& palette = context_.record.uncompressedpalette;
    for (std::size_t row = 0; row < rect.h; ++row) {
        const std::uint8_t* indexes = data + row * rect.w;
        std::uint8_t* out = destination.data + row * destination.rowBytes;
        for (std::size_t column = 0; column < rect.w; ++column)
            std::memcpy(out + column * PixelSize, &palette[indexes[column]], PixelSize);
    }
}

void TightDecoder::drawGradient(const FramebufferRectangle& rect, const std::uint8_t* data) {
    if (pixelSize_ == 2) {
        // The 16-bit filter needs to know whether the middle colour field has six bits (565) or
        // five (555).
        TightGradientFilter::decode16(data, context_.destination(rect), shader565());
    } else {
        TightGradientFilter::decode8888(data, context_.destination(rect));
    }
}

bool TightDecoder::shader565() const {
    // Read from the screen's atomic setting at each call, not kept in the decoder.
    return context_.screen.shader.load() == 565;
}

}  // namespace teleskiff
