#include "ZRLEDecoder.h"

#include "EngineLog.h"
#include "QBXConnectionException.h"
#include "ZlibDecoder.h"

#include <algorithm>
#include <cstring>

namespace teleskiff {

namespace {

constexpr std::size_t tileSize = 64;
constexpr std::uint8_t rawTile = 0;
constexpr std::uint8_t solidTile = 1;
constexpr std::uint8_t largestPackedPalette = 16;
constexpr std::uint8_t plainRunsTile = 128;
constexpr std::uint8_t smallestPaletteRunsTile = 130;
constexpr std::uint8_t paletteRunsBase = 128;
constexpr std::uint8_t runFollows = 0x80;
constexpr std::uint8_t paletteIndexBits = 0x7f;
constexpr std::size_t paletteEntries = 128;  // a 7-bit index reaches this far

std::size_t bitsPerPackedIndex(std::size_t paletteSize) {
    if (paletteSize == 2) return 1;
    return paletteSize <= 4 ? 2 : 4;
}

}  // namespace

ZRLEDecoder::ZRLEDecoder(const DecoderContext& context)
    : context_(context),
      bytesPerPixel_(context.bytesPerPixel()),
      cpixelSize_(context.record.zrlecompressedpixelsize) {}

void ZRLEDecoder::decode(const FramebufferRectangle& rect) {
    const std::size_t length =
        ZlibDecoder::takeCompressedLength(context_.input, "zrle read RFBRect", "zrle length error");
    const bool drawing = rect.w != 0 && rect.h != 0;
    if (drawing) refuseUnsupportedPixelSizes();
    // An empty rectangle's bytes are still part of the stream: skipping them would put every
    // later rectangle out of step.
    const std::size_t produced = ZlibDecoder::inflateShared(context_, rect, length);
    if (drawing) drawTiles(rect, produced);
    context_.input.consume(length);
}

// The handshake keeps the two sizes in step; a compressed pixel wider than the framebuffer's
// would be written past the tile.
void ZRLEDecoder::refuseUnsupportedPixelSizes() const {
    const bool supported = (bytesPerPixel_ == 2 && cpixelSize_ == 2) ||
                           (bytesPerPixel_ == 4 && (cpixelSize_ == 3 || cpixelSize_ == 4));
    if (supported) return;
    ENGINE_LOG_FOR(context_.logOwner, "ZRLE pixels of %zu bytes in a framebuffer of %zu bytes per pixel", cpixelSize_,
                   bytesPerPixel_);
    throw QBXConnectionException("VNCClient start: unsupported bit depth");
}

void ZRLEDecoder::drawTiles(const FramebufferRectangle& rect, std::size_t produced) {
    data_ = context_.record.zlibbuffer.get();
    end_ = data_ + produced;
    for (std::size_t top = 0; top < rect.h; top += tileSize) {
        const std::size_t height = std::min(tileSize, rect.h - top);
        for (std::size_t left = 0; left < rect.w; left += tileSize) {
            const std::size_t width = std::min(tileSize, rect.w - left);
            if (!drawTile(context_.destination(rect, left, top, width, height))) return;
        }
    }
}

// False ends the rectangle: its data ended, or the tile's subencoding is not one of ZRLE's.
bool ZRLEDecoder::drawTile(const pixelops::ImageBuffer& destination) {
    const std::uint8_t* subencoding = take(1);
    if (subencoding == nullptr) return false;
    const std::uint8_t kind = *subencoding;
    if (kind == rawTile) return drawRaw(destination);
    if (kind == solidTile) return drawSolid(destination);
    if (kind <= largestPackedPalette) return drawPackedPalette(destination, kind);
    if (kind == plainRunsTile) return drawPlainRuns(destination);
    if (kind >= smallestPaletteRunsTile) return drawPaletteRuns(destination, kind - paletteRunsBase);
    return false;
}

// Three-byte pixels are widened with a zero byte in front, which the permutation moves behind.
bool ZRLEDecoder::drawRaw(const pixelops::ImageBuffer& destination) {
    std::uint8_t* pixels = take(cpixelSize_ * destination.width * destination.height);
    if (pixels == nullptr) return false;
    const pixelops::ImageBuffer source{pixels, destination.height, destination.width,
                                       destination.width * cpixelSize_};
    if (cpixelSize_ == 2) {
        pixelops::copyBuffer1555(source, destination);
    } else if (cpixelSize_ == 4) {
        pixelops::copyBuffer8888(source, destination);
    } else {
        pixelops::widenRGB888toARGB8888(source, 0, destination);
        pixelops::permuteChannels8888(destination, destination, context_.record.zrlepermuteMap.data());
    }
    return true;
}

bool ZRLEDecoder::drawSolid(const pixelops::ImageBuffer& destination) {
    std::uint32_t pixel = 0;
    if (!takePixel(pixel)) return false;
    fill(destination, pixel);
    return true;
}

// Each row's indexes start on a new byte, the first index in the most significant bits.
bool ZRLEDecoder::drawPackedPalette(const pixelops::ImageBuffer& destination, std::size_t paletteSize) {
    if (!takePalette(paletteSize)) return false;
    const std::size_t bits = bitsPerPackedIndex(paletteSize);
    const std::size_t rowBytes = (bits * destination.width + 7) / 8;
    const std::uint8_t* indexes = take(rowBytes * destination.height);
    if (indexes == nullptr) return false;
    const unsigned indexMask = (1u << bits) - 1;
    const auto& palette = context_.record.uncompressedpalette;
    std::size_t written = 0;
    for (std::size_t row = 0; row < destination.height; ++row, indexes += rowBytes) {
        for (std::size_t column = 0; column < destination.width; ++column) {
            const std::size_t bit = column * bits;
            const unsigned index = (indexes[bit / 8] >> (8 - bits - bit % 8)) & indexMask;
            putPixels(destination, written, palette[index], 1);
        }
    }
    return true;
}

bool ZRLEDecoder::drawPlainRuns(const pixelops::ImageBuffer& destination) {
    const std::size_t tilePixels = destination.width * destination.height;
    for (std::size_t written = 0; written < tilePixels;) {
        std::uint32_t pixel = 0;
        std::size_t length = 0;
        if (!takePixel(pixel) || !takeRunLength(length)) return false;
        putPixels(destination, written, pixel, length);
    }
    return true;
}

bool ZRLEDecoder::drawPaletteRuns(const pixelops::ImageBuffer& destination, std::size_t paletteSize) {
    if (!takePalette(paletteSize)) return false;
    const auto& palette = context_.record.uncompressedpalette;
    const std::size_t tilePixels = destination.width * destination.height;
    for (std::size_t written = 0; written < tilePixels;) {
        const std::uint8_t* code = take(1);
        if (code == nullptr) return false;
        std::size_t length = 1;
        if ((*code & runFollows) != 0 && !takeRunLength(length)) return false;
        putPixels(destination, written, palette[*code & paletteIndexBits], length);
    }
    return true;
}

std::uint8_t* ZRLEDecoder::take(std::size_t count) {
    if (count > static_cast<std::size_t>(end_ - data_)) return nullptr;
    std::uint8_t* taken = data_;
    data_ += count;
    return taken;
}

bool ZRLEDecoder::takePixel(std::uint32_t& pixel) {
    const std::uint8_t* cpixel = take(cpixelSize_);
    if (cpixel == nullptr) return false;
    pixel = framebufferPixel(cpixel);
    return true;
}

// One more than the sum of the bytes up to the first that is not 255.
bool ZRLEDecoder::takeRunLength(std::size_t& length) {
    length = 1;
    for (;;) {
        const std::uint8_t* byte = take(1);
        if (byte == nullptr) return false;
        length += *byte;
        if (*byte != 255) return true;
    }
}

// Entries past the palette's size read as zero pixels, so any index a tile sends stays inside.
bool ZRLEDecoder::takePalette(std::size_t size) {
    const std::uint8_t* entries = take(cpixelSize_ * size);
    if (entries == nullptr) return false;
    auto& palette = context_.record.uncompressedpalette;
    for (std::size_t entry = 0; entry < size; ++entry) palette[entry] = framebufferPixel(entries + entry * cpixelSize_);
    std::fill(palette.begin() + static_cast<std::ptrdiff_t>(size), palette.begin() + paletteEntries, 0u);
    return true;
}

// A three-byte pixel becomes its bytes followed by a zero byte, as the raw tiles have it.
std::uint32_t ZRLEDecoder::framebufferPixel(const std::uint8_t* cpixel) const {
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, cpixel, cpixelSize_);
    return pixel;
}

// Writes `count` pixels from the `written`-th of the tile on, row after row, never past the
// tile's last pixel.
void ZRLEDecoder::putPixels(const pixelops::ImageBuffer& destination, std::size_t& written, std::uint32_t pixel,
                            std::size_t count) const {
    count = std::min(count, destination.width * destination.height - written);
    while (count > 0) {
        const std::size_t row = written / destination.width;
        const std::size_t column = written % destination.width;
        const std::size_t span = std::min(count, destination.width - column);
        fill({destination.data + row * destination.rowBytes + column * bytesPerPixel_, 1, span, destination.rowBytes},
             pixel);
        written += span;
        count -= span;
    }
}

void ZRLEDecoder::fill(const pixelops::ImageBuffer& destination, std::uint32_t pixel) const {
    if (bytesPerPixel_ == 2) {
        std::uint16_t pixel16 = 0;
        std::memcpy(&pixel16, &pixel, sizeof pixel16);
        pixelops::fill1555(destination, pixel16);
    } else {
        pixelops::fill8888(destination, pixel);
    }
}

}  // namespace teleskiff
