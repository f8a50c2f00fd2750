#include "ZRLEDecoder.h"

#include "EngineLog.h"
#include "PackedIndexRows.h"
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

template <std::size_t BytesPerPixel>
void putPixel(std::uint8_t* at, std::uint32_t pixel) {
    std::memcpy(at, &pixel, BytesPerPixel);
}

// `count` pixels from `at` on, within one row.
template <std::size_t BytesPerPixel>
void fillSpan(std::uint8_t* at, std::size_t count, std::uint32_t pixel) {
    if constexpr (BytesPerPixel == 4) {
        pixelops::fillRow8888(at, count, pixel);
    } else {
        for (std::size_t column = 0; column < count; ++column) putPixel<BytesPerPixel>(at + column * 2, pixel);
    }
}

// Runs of one pixel each, written row after row from a tile's first pixel on; a run that would
// pass the tile's last pixel is cut there.
template <std::size_t BytesPerPixel>
class TileRuns {
public:
    explicit TileRuns(const pixelops::ImageBuffer& tile)
        : row_(tile.data), width_(tile.width), rowBytes_(tile.rowBytes), rowsLeft_(tile.height) {}

    bool full() const { return rowsLeft_ == 0; }

    void put(std::uint32_t pixel, std::size_t count) {
        while (count > 0 && rowsLeft_ > 0) {
            const std::size_t span = std::min(count, width_ - column_);
            fillSpan<BytesPerPixel>(row_ + column_ * BytesPerPixel, span, pixel);
            column_ += span;
            count -= span;
            if (column_ == width_) {
                column_ = 0;
                row_ += rowBytes_;
                --rowsLeft_;
            }
        }
    }

private:
    std::uint8_t* row_;
    std::size_t column_ = 0;
    std::size_t width_;
    std::size_t rowBytes_;
    std::size_t rowsLeft_;
};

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
    if (drawing) {
        if (bytesPerPixel_ == 2) {
            drawTiles<2>(rect, produced);
        } else {
            drawTiles<4>(rect, produced);
        }
    }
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

// Solid tiles of one colour side by side (a desktop's background, the margins of text) are filled
// together, a whole row of the framebuffer at a time, rather than tile by tile down a column of
// short spans: the writes then run along memory as the processor likes them best.
template <std::size_t BytesPerPixel>
void ZRLEDecoder::drawTiles(const FramebufferRectangle& rect, std::size_t produced) {
    data_ = context_.record.zlibbuffer.get();
    end_ = data_ + produced;
    for (std::size_t top = 0; top < rect.h; top += tileSize) {
        const std::size_t height = std::min(tileSize, rect.h - top);
        SolidSpan pending;
        const auto fillPending = [&] {
            if (pending.width == 0) return;
            TileRuns<BytesPerPixel>(context_.destination(rect, pending.left, top, pending.width, height))
                .put(pending.pixel, pending.width * height);
            pending.width = 0;
        };
        for (std::size_t left = 0; left < rect.w; left += tileSize) {
            const std::size_t width = std::min(tileSize, rect.w - left);
            if (const std::optional<std::uint32_t> solid = takeSolidTile()) {
                if (pending.width != 0 && pending.pixel != *solid) fillPending();
                if (pending.width == 0) pending = {left, 0, *solid};
                pending.width += width;
                continue;
            }
            fillPending();
            if (!drawTile<BytesPerPixel>(context_.destination(rect, left, top, width, height))) return;
        }
        fillPending();
    }
}

// The pixel of a solid tile, taken with its subencoding; nothing, and nothing taken, for any
// other tile.
std::optional<std::uint32_t> ZRLEDecoder::takeSolidTile() {
    if (end_ - data_ < static_cast<std::ptrdiff_t>(1 + cpixelSize_) || *data_ != solidTile) return std::nullopt;
    ++data_;
    std::uint32_t pixel = 0;
    takePixel(pixel);
    return pixel;
}

// False ends the rectangle: its data ended, or the tile's subencoding is not one of ZRLE's.
template <std::size_t BytesPerPixel>
bool ZRLEDecoder::drawTile(const pixelops::ImageBuffer& destination) {
    const std::uint8_t* subencoding = take(1);
    if (subencoding == nullptr) return false;
    const std::uint8_t kind = *subencoding;
    if (kind == rawTile) return drawRaw(destination);
    if (kind == solidTile) {
        std::uint32_t pixel = 0;
        if (!takePixel(pixel)) return false;
        TileRuns<BytesPerPixel>(destination).put(pixel, destination.width * destination.height);
        return true;
    }
    if (kind <= largestPackedPalette) return drawPackedPalette<BytesPerPixel>(destination, kind);
    if (kind == plainRunsTile) return drawPlainRuns<BytesPerPixel>(destination);
    if (kind >= smallestPaletteRunsTile) return drawPaletteRuns<BytesPerPixel>(destination, kind - paletteRunsBase);
    return false;
}

// Three-byte pixels gain a zero fourth byte.
bool ZRLEDecoder::drawRaw(const pixelops::ImageBuffer& destination) {
    const std::uint8_t* pixels = take(cpixelSize_ * destination.width * destination.height);
    if (pixels == nullptr) return false;
    // The copies only read their source; the buffer description has no read-only form.
    const pixelops::ImageBuffer source{const_cast<std::uint8_t*>(pixels), destination.height, destination.width,
                                       destination.width * cpixelSize_};
    if (cpixelSize_ == 2) {
        pixelops::copyBuffer1555(source, destination);
    } else if (cpixelSize_ == 4) {
        pixelops::copyBuffer8888(source, destination);
    } else {
        pixelops::widenRGB888toRGB0(source, destination);
    }
    return true;
}

// Each row's indexes start on a new byte, the first index in the most significant bits.
template <std::size_t BytesPerPixel>
bool ZRLEDecoder::drawPackedPalette(const pixelops::ImageBuffer& destination, std::size_t paletteSize) {
    if (!takePalette(paletteSize)) return false;
    const std::size_t bits = bitsPerPackedIndex(paletteSize);
    const std::size_t rowLength = (bits * destination.width + 7) / 8;
    const std::uint8_t* indexes = take(rowLength * destination.height);
    if (indexes == nullptr) return false;
    const std::uint32_t* palette = context_.record.uncompressedpalette.data();
    if (bits == 1) {
        PackedIndexRows<BytesPerPixel, 1>(palette).draw(destination, indexes, rowLength);
    } else if (bits == 2) {
        PackedIndexRows<BytesPerPixel, 2>(palette).draw(destination, indexes, rowLength);
    } else {
        PackedIndexRows<BytesPerPixel, 4>(palette).draw(destination, indexes, rowLength);
    }
    return true;
}

template <std::size_t BytesPerPixel>
bool ZRLEDecoder::drawPlainRuns(const pixelops::ImageBuffer& destination) {
    TileRuns<BytesPerPixel> runs(destination);
    while (!runs.full()) {
        std::uint32_t pixel = 0;
        std::size_t length = 0;
        if (!takePixel(pixel) || !takeRunLength(length)) return false;
        runs.put(pixel, length);
    }
    return true;
}

template <std::size_t BytesPerPixel>
bool ZRLEDecoder::drawPaletteRuns(const pixelops::ImageBuffer& destination, std::size_t paletteSize) {
    if (!takePalette(paletteSize)) return false;
    const auto& palette = context_.record.uncompressedpalette;
    TileRuns<BytesPerPixel> runs(destination);
    while (!runs.full()) {
        const std::uint8_t* code = take(1);
        if (code == nullptr) return false;
        std::size_t length = 1;
        if ((*code & runFollows) != 0 && !takeRunLength(length)) return false;
        runs.put(palette[*code & paletteIndexBits], length);
    }
    return true;
}

const std::uint8_t* ZRLEDecoder::take(std::size_t count) {
    if (count > static_cast<std::size_t>(end_ - data_)) return nullptr;
    const std::uint8_t* taken = data_;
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

}  // namespace teleskiff
