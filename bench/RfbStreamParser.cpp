/*
 * Walks a server-to-client RFB byte stream without decoding pixels. It counts updates, rectangles,
 * pixels and rectangles per encoding, and notes where zlib, Tight and JPEG payloads lie. parse
 * calls parseMessage repeatedly, and every read goes through need, which throws CutShort when the
 * stream ends mid-message. parse then restores the counters from a Mark taken before that message,
 * so the summary and completeLength cover complete messages only. Unknown messages, encodings,
 * Tight kinds or filters, and drawing rectangles outside the framebuffer throw std::runtime_error
 * instead.
 */
#include "RfbStreamParser.h"

#include "RfbEncodings.h"

#include <stdexcept>
#include <string>

namespace teleskiff {

namespace {

constexpr std::uint8_t framebufferUpdate = 0;
constexpr std::uint8_t setColourMapEntries = 1;
constexpr std::uint8_t bell = 2;
constexpr std::uint8_t serverCutText = 3;

using namespace teleskiff::rfb;

constexpr std::uint8_t hextileRaw = 1;
constexpr std::uint8_t hextileBackground = 2;
constexpr std::uint8_t hextileForeground = 4;
constexpr std::uint8_t hextileAnySubrects = 8;
constexpr std::uint8_t hextileColouredSubrects = 16;

// Fill and JPEG are upper-nibble values of Tight's compression control; 4 is the explicit-filter
// bit and 1 the palette filter; data shorter than 12 bytes is sent uncompressed.
constexpr std::uint8_t tightFill = 8;
constexpr std::uint8_t tightJpeg = 9;
constexpr std::uint8_t tightExplicitFilter = 4;
constexpr std::uint8_t tightPaletteFilter = 1;
constexpr std::size_t tightSmallestCompressed = 12;

// Tight sends 3 bytes for 32-bit pixels that only use 8-bit channels in a depth of 24.
std::size_t tightPixelSize(const pixelformat& format) {
    const bool packed = format.bitsperpixel == 32 && format.depth == 24 && format.redMaximum() == 255 &&
                        format.greenMaximum() == 255 && format.blueMaximum() == 255;
    // The recorder's engine formats set depth equal to bits per pixel, so its 32-bit format takes
    // 4 bytes here, not 3.
    return packed ? 3 : format.bitsperpixel / 8u;
}

}  // namespace

RfbStreamParser::RfbStreamParser(std::uint16_t width, std::uint16_t height, const pixelformat& format)
    : width_(width),
      height_(height),
      bytesPerPixel_(format.bitsperpixel / 8u),
      tightPixelSize_(tightPixelSize(format)) {
    if (bytesPerPixel_ == 0) throw std::runtime_error("pixel format without bytes");
}

RfbStreamSummary RfbStreamParser::parse(std::span<const std::uint8_t> stream) {
    stream_ = stream;
    position_ = 0;
    summary_ = RfbStreamSummary{};
    while (position_ < stream_.size()) {
        const Mark beforeMessage = mark();
        try {
            parseMessage();
        } catch (const CutShort&) {
            rewindTo(beforeMessage);
            break;
        }
        // Advances only after a whole message has been parsed, so a cut-off tail stays outside it.
        summary_.completeLength = position_;
    }
    return summary_;
}

RfbStreamParser::Mark RfbStreamParser::mark() const {
    return {summary_.updates,
            summary_.rectangles,
            summary_.pixels,
            summary_.rectanglesByEncoding,
            summary_.zlibPayloads.size(),
            summary_.tightPayloads.size(),
            summary_.jpegPayloads.size()};
}

void RfbStreamParser::rewindTo(const Mark& before) {
    summary_.updates = before.updates;
    summary_.rectangles = before.rectangles;
    summary_.pixels = before.pixels;
    summary_.rectanglesByEncoding = before.rectanglesByEncoding;
    // The payload lists are cut back to their lengths at the mark, dropping entries from the
    // unfinished message.
    summary_.zlibPayloads.resize(before.zlibPayloads);
    summary_.tightPayloads.resize(before.tightPayloads);
    summary_.jpegPayloads.resize(before.jpegPayloads);
}

const std::uint8_t* RfbStreamParser::need(std::size_t count) {
    if (stream_.size() - position_ < count) throw CutShort{};
    const std::uint8_t* bytes = stream_.data() + position_;
    position_ += count;
    return bytes;
}

std::uint32_t RfbStreamParser::number(int size) {
    const std::uint8_t* bytes = need(static_cast<std::size_t>(size));
    std::uint32_t value = 0;
    for (int index = 0; index < size; ++index) value = value << 8 | bytes[index];
    return value;
}

void RfbStreamParser::parseMessage() {
    const std::uint8_t type = static_cast<std::uint8_t>(number(1));
    switch (type) {
        case framebufferUpdate:
            parseUpdate();
            return;
        case setColourMapEntries: {
            skip(3);
            // Skips the padding and first-colour index, then 6 bytes per entry (three 16-bit
            // values).
            skip(std::size_t{number(2)} * 6);
            return;
        }
        case bell:
            return;
        case serverCutText:
            skip(3);
            skip(number(4));
            return;
        default:
            throw std::runtime_error("unknown server message " + std::to_string(type));
    }
}

void RfbStreamParser::parseUpdate() {
    skip(1);
    const std::uint32_t count = number(2);
    for (std::uint32_t index = 0; index < count; ++index) {
        // LastRect ends the update early, even if the count promised more rectangles.
        if (!parseRectangle()) break;
    }
    // Counted only after its last rectangle, so a cut-off update is never counted.
    ++summary_.updates;
}

bool RfbStreamParser::parseRectangle() {
    const std::uint16_t x = static_cast<std::uint16_t>(number(2));
    const std::uint16_t y = static_cast<std::uint16_t>(number(2));
    const std::uint16_t w = static_cast<std::uint16_t>(number(2));
    const std::uint16_t h = static_cast<std::uint16_t>(number(2));
    const auto encoding = static_cast<std::int32_t>(number(4));
    // Pseudo-encodings are not bounds-checked; the sums are done in 32 bits, so 65535 + 1 cannot
    // wrap.
    if (isDrawingEncoding(encoding) && (std::uint32_t{x} + w > width_ || std::uint32_t{y} + h > height_))
        throw std::runtime_error("rectangle outside the framebuffer");
    ++summary_.rectangles;
    ++summary_.rectanglesByEncoding[encoding];
    if (isDrawingEncoding(encoding)) summary_.pixels += std::uint64_t{w} * h;
    switch (encoding) {
        case encodingRaw:
            skip(std::size_t{w} * h * bytesPerPixel_);
            break;
        case encodingCopyRect:
            skip(4);
            break;
        case encodingRRE:
            parseRRE();
            break;
        case encodingHextile:
            parseHextile(w, h);
            break;
        case encodingZlib:
        case encodingZRLE:
            summary_.zlibPayloads.push_back(lengthPrefixedPayload());
            break;
        case encodingTight:
            parseTight(w, h);
            break;
        case encodingRichCursor:
            // The cursor's pixels plus a bitmask of whole bytes per row: w=20, h=4 at 4 bytes per
            // pixel gives 320 + 3·4 = 332 bytes.
            skip(std::size_t{w} * h * bytesPerPixel_ + std::size_t{(w + 7u) / 8u} * h);
            break;
        case encodingResolutionChange:
            width_ = w;
            height_ = h;
            break;
        case encodingPointerPos:
            break;
        case encodingLastRectangle:
            return false;
        default:
            throw std::runtime_error("unknown encoding " + std::to_string(encoding));
    }
    return true;
}

void RfbStreamParser::parseRRE() {
    const std::uint32_t subrectangles = number(4);
    // One background pixel, then per subrectangle a pixel and four 16-bit fields.
    skip(bytesPerPixel_ + std::size_t{subrectangles} * (bytesPerPixel_ + 8));
}

void RfbStreamParser::parseHextile(std::uint16_t width, std::uint16_t height) {
    constexpr std::uint16_t tile = 16;
    for (std::uint32_t top = 0; top < height; top += tile) {
        for (std::uint32_t left = 0; left < width; left += tile) {
            // Edge tiles are smaller: a width of 40 gives tiles 16, 16 and 8 wide.
            const std::size_t tileWidth = std::min<std::uint32_t>(tile, width - left);
            const std::size_t tileHeight = std::min<std::uint32_t>(tile, height - top);
            const std::uint8_t kind = static_cast<std::uint8_t>(number(1));
            // A raw tile carries only its pixels, and its other flag bits are not read.
            if (kind & hextileRaw) {
                skip(tileWidth * tileHeight * bytesPerPixel_);
                continue;
            }
            if (kind & hextileBackground) skip(bytesPerPixel_);
            if (kind & hextileForeground) skip(bytesPerPixel_);
            if (kind & hextileAnySubrects) {
                const std::size_t subrectangles = number(1);
                // Each subrectangle takes two bytes of position and size, plus a pixel when
                // coloured.
                skip(subrectangles * ((kind & hextileColouredSubrects) ? bytesPerPixel_ + 2 : 2));
            }
        }
    }
}

void RfbStreamParser::parseTight(std::uint16_t width, std::uint16_t height) {
    const std::uint8_t control = static_cast<std::uint8_t>(number(1));
    // The low nibble flags which zlib streams to reset; the high nibble picks the compression.
    const std::uint8_t resets = control & 0x0f;
    const std::uint8_t kind = control >> 4;
    if (kind == tightFill) {
        skip(tightPixelSize_);
    } else if (kind == tightJpeg) {
        const std::size_t length = compactLength();
        summary_.jpegPayloads.push_back({{position_, length}, width, height});
        skip(length);
    } else if (kind > tightJpeg) {
        throw std::runtime_error("unknown Tight compression " + std::to_string(kind));
    } else {
        parseTightBasic(control, width, height);
        return;
    }
    // Fill and JPEG carry no zlib data, so a reset is recorded as an empty payload on stream 0 at
    // the current position.
    if (resets != 0) summary_.tightPayloads.push_back({resets, 0, {position_, 0}});
}

void RfbStreamParser::parseTightBasic(std::uint8_t control, std::uint16_t width, std::uint16_t height) {
    const std::uint8_t kind = control >> 4;
    const int stream = kind & 3;
    std::size_t rowBits = std::size_t{width} * tightPixelSize_ * 8;
    if (kind & tightExplicitFilter) {
        const std::uint8_t filter = static_cast<std::uint8_t>(number(1));
        if (filter == tightPaletteFilter) {
            const std::size_t colours = number(1) + 1u;
            skip(colours * tightPixelSize_);
            // Two colours pack 1 bit per pixel with rows padded to whole bytes (width 10 gives 2
            // bytes a row); more colours take one byte per pixel.
            rowBits = colours <= 2 ? (width + 7u) / 8u * 8u : std::size_t{width} * 8;
        } else if (filter > 2) {
            throw std::runtime_error("unknown Tight filter " + std::to_string(filter));
        }
    }
    const auto resets = static_cast<std::uint8_t>(control & 0x0f);
    // For example, 2 colours, width 10 and height 4 give 8 bytes, under 12, so the data follows
    // raw with no length prefix.
    const std::size_t dataSize = rowBits / 8 * height;
    if (dataSize < tightSmallestCompressed) {
        skip(dataSize);
        if (resets != 0) summary_.tightPayloads.push_back({resets, stream, {position_, 0}});
        return;
    }
    const std::size_t length = compactLength();
    summary_.tightPayloads.push_back({resets, stream, {position_, length}});
    skip(length);
}

std::size_t RfbStreamParser::compactLength() {
    std::size_t length = 0;
    // Up to three bytes of seven bits each, where a set top bit means another byte follows, and
    // the third byte counts all eight bits: 0x90 0x4E gives 16 + 78·128 = 10000.
    for (int shift = 0; shift < 21; shift += 7) {
        const std::uint8_t byte = static_cast<std::uint8_t>(number(1));
        if (shift == 14) return length | std::size_t{byte} << shift;
        length |= std::size_t{byte & 0x7fu} << shift;
        if ((byte & 0x80) == 0) return length;
    }
    return length;
}

RfbStreamSummary::Payload RfbStreamParser::lengthPrefixedPayload() {
    const std::size_t length = number(4);
    // The offset is taken after the 4-byte length, so it points at the compressed bytes
    // themselves.
    const RfbStreamSummary::Payload payload{position_, length};
    skip(length);
    return payload;
}

}  // namespace teleskiff
