/*
 * Decodes a Hextile rectangle into the framebuffer: decode walks the tiles row by row, and
 * decodeTile reads each subencoding byte, then either copies raw pixels or fills a background and
 * draws subrectangles. Each read first ensures its bytes under a label naming where input ran
 * short, then consumes them. The colours carry across tiles, and rect_ anchors every drawing
 * position.
 */
#include "HextileDecoder.h"

#include "PixelOperations.h"

#include <algorithm>
#include <cstring>

namespace teleskiff {

namespace {

constexpr std::size_t rectangleHeaderSize = FramebufferRectangle::headerSize;
constexpr std::uint32_t tileSize = 16;

// Bit flags that combine: 26 = 2 + 8 + 16 reads a background, fills with it, then draws
// subrectangles that each carry their own colour.
constexpr std::uint8_t subencodingRaw = 1;
constexpr std::uint8_t subencodingBackgroundSpecified = 2;
constexpr std::uint8_t subencodingForegroundSpecified = 4;
constexpr std::uint8_t subencodingAnySubrects = 8;
constexpr std::uint8_t subencodingSubrectsColoured = 16;

}  // namespace

HextileDecoder::HextileDecoder(const DecoderContext& context) : context_(context) {}

void HextileDecoder::decode(const FramebufferRectangle& rect) {
    context_.input.ensure(rectangleHeaderSize, "hextile read");
    context_.input.skip(rectangleHeaderSize);
    rect_ = rect;
    background_ = Pixel{};
    foreground_ = Pixel{};
    // Tiles are 16 x 16 but for the last of a row or column, which gets what is left.
    for (std::uint32_t top = 0; top < rect.h; top += tileSize) {
        // A height of 20 gives tile rows of 16 and 4; widths split the same way.
        const std::uint32_t height = std::min(tileSize, rect.h - top);
        for (std::uint32_t left = 0; left < rect.w; left += tileSize)
            decodeTile(Area{left, top, std::min(tileSize, rect.w - left), height});
    }
}

// Subencoding bits above SubrectsColoured mean nothing and are ignored.
void HextileDecoder::decodeTile(const Area& tile) {
    RectangleInput& input = context_.input;
    input.ensure(1, "hextile");
    const std::uint8_t subencoding = input.u8();
    // A raw tile reads no colours, so background_ and foreground_ stay as they were for the next
    // tile.
    if ((subencoding & subencodingRaw) != 0) {
        copyRawTile(tile);
        return;
    }
    if ((subencoding & subencodingBackgroundSpecified) != 0) background_ = readPixel("hextilebackgroundcolor");
    fill(tile, background_);
    if ((subencoding & subencodingForegroundSpecified) != 0) foreground_ = readPixel("hextileforegroundcolor");
    if ((subencoding & subencodingAnySubrects) != 0) drawSubrectangles(tile, subencoding);
}

void HextileDecoder::copyRawTile(const Area& tile) {
    RectangleInput& input = context_.input;
    const std::size_t bytesPerPixel = context_.bytesPerPixel();
    // A full tile at 4 bytes per pixel needs 16 * 16 * 4 = 1024 bytes, packed without padding,
    // which gives the source stride below.
    const std::size_t length = std::size_t{tile.width} * tile.height * bytesPerPixel;
    input.ensure(length, "hextileraw");
    // The copy only reads its source; the buffer description has no read-only form.
    const pixelops::ImageBuffer source{const_cast<std::uint8_t*>(input.data()), tile.height, tile.width,
                                       tile.width * bytesPerPixel};
    const pixelops::ImageBuffer destination =
        context_.destination(rect_, tile.left, tile.top, tile.width, tile.height);
    // Four bytes per pixel selects the 8888 copy; any other size takes the 1555 copy.
    if (bytesPerPixel == 4) {
        pixelops::copyBuffer8888(source, destination);
    } else {
        pixelops::copyBuffer1555(source, destination);
    }
    input.consume(length);
}

HextileDecoder::Pixel HextileDecoder::readPixel(const char* label) {
    RectangleInput& input = context_.input;
    const std::size_t bytesPerPixel = context_.bytesPerPixel();
    input.ensure(bytesPerPixel, label);
    const Pixel pixel = pixelops::pixelAt(input.data(), bytesPerPixel);
    input.consume(bytesPerPixel);
    return pixel;
}

// The count byte shares the foreground's label: a connection lost there is reported under it.
void HextileDecoder::drawSubrectangles(const Area& tile, std::uint8_t subencoding) {
    RectangleInput& input = context_.input;
    input.ensure(1, "hextileforegroundcolor");
    // A count of 0 needs no further bytes and draws nothing.
    const std::size_t count = input.u8();
    const std::size_t bytesPerPixel = context_.bytesPerPixel();
    if ((subencoding & subencodingSubrectsColoured) != 0) {
        // Each coloured entry is a pixel, a position byte and a size byte, so 3 entries at 4 bytes
        // per pixel take 18 bytes, ensured together.
        const std::size_t length = count * (bytesPerPixel + 2);
        input.ensure(length, "hextile42 read");
        const std::uint8_t* subrectangle = input.data();
        for (std::size_t index = 0; index < count; ++index, subrectangle += bytesPerPixel + 2) {
            drawSubrectangle(tile, pixelops::pixelAt(subrectangle, bytesPerPixel), subrectangle[bytesPerPixel],
                             subrectangle[bytesPerPixel + 1]);
        }
        input.consume(length);
    } else {
        input.ensure(2 * count, "hextileanysubrects");
        const std::uint8_t* subrectangle = input.data();
        for (std::size_t index = 0; index < count; ++index, subrectangle += 2)
            drawSubrectangle(tile, foreground_, subrectangle[0], subrectangle[1]);
        input.consume(2 * count);
    }
}

// Position and size are four bits each, so a subrectangle can reach past a tile narrower than
// 16 pixels, or past any tile's edge: it is cut at the tile.
void HextileDecoder::drawSubrectangle(const Area& tile, const Pixel& pixel, std::uint8_t position,
                                      std::uint8_t size) {
    const std::uint32_t x = position >> 4;
    const std::uint32_t y = position & 0x0F;
    // Position 0x3A with size 0x21 gives x 3, y 10, width 3 and height 2; on a tile 4 wide, right
    // becomes 4, leaving one column.
    const std::uint32_t right = std::min(x + (size >> 4) + 1, tile.width);
    const std::uint32_t bottom = std::min(y + (size & 0x0F) + 1, tile.height);
    // Empty when the corner itself lies outside a small edge tile, as with x 5 on a tile 4 wide.
    if (x >= right || y >= bottom) return;
    fill(Area{tile.left + x, tile.top + y, right - x, bottom - y}, pixel);
}

void HextileDecoder::fill(const Area& area, const Pixel& pixel) {
    // Positions are relative to the rectangle; destination adds rect_'s corner and the framebuffer
    // stride.
    pixelops::fillWithPixel(context_.destination(rect_, area.left, area.top, area.width, area.height), pixel,
                            context_.bytesPerPixel());
}

}  // namespace teleskiff
