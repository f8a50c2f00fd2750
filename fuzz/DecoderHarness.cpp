/*
 * Drives one decoder over a fuzz input and aborts when it writes outside its rectangle. run picks
 * a pixel layout from the first byte, sets up a side × side fixture filled with a marker byte, and
 * wraps the rest of the input in a FuzzRectangleInput. For each rectangle it takes four geometry
 * bytes, folds them into bounds, puts the rectangle's header into the stream, and snapshots the
 * framebuffer. It then decodes and compares every byte outside the rectangle with the snapshot. An
 * EngineException ends the input only after that comparison; any other exception leaves run.
 */
#include "DecoderHarness.h"

#include "DecoderFixture.h"
#include "EngineException.h"
#include "FuzzRectangleInput.h"
#include "PixelFormat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace teleskiff::fuzzing {

namespace {

// The fixture's pixel width, the ZRLE compressed pixel size stored in the record, the shader
// handed to the fixture, and the format stored in the record.
struct PixelLayout {
    std::uint8_t bytesPerPixel;
    std::uint8_t zrlePixelSize;
    std::uint32_t shader;
    pixelformat format;
};

// Every format is true colour. The blue shift stays at the zero left by value-initialisation.
pixelformat formatOf(std::uint8_t bitsPerPixel, std::uint8_t depth, std::uint16_t redMaximum,
                     std::uint16_t greenMaximum, std::uint16_t blueMaximum, std::uint8_t redShift,
                     std::uint8_t greenShift) {
    pixelformat format{};
    format.bitsperpixel = bitsPerPixel;
    format.depth = depth;
    format.truecolourflag = 1;
    format.setMaxima(redMaximum, greenMaximum, blueMaximum);
    format.redshift = redShift;
    format.greenshift = greenShift;
    return format;
}

// The layouts a handshake or a pixel format change can leave, as updateProtocolPixelformat
// derives the compressed pixel sizes and the shader.
PixelLayout layoutFor(std::uint8_t choice) {
    // Only the low two bits choose a layout, so all 256 byte values fall onto four layouts. For
    // example, 0x07 gives case 3, the 16-bit layout with shader 565. The 24-bit depth of case 0 is
    // why its ZRLE pixels are 3 bytes.
    switch (choice & 3) {
        case 0:
            return {4, 3, 0, formatOf(32, 24, 255, 255, 255, 16, 8)};
        case 1:
            return {2, 2, 0, formatOf(16, 16, 31, 31, 31, 10, 5)};
        case 2:
            return {4, 4, 0, formatOf(32, 32, 65535, 255, 255, 16, 8)};
        default:
            return {2, 2, 565, formatOf(16, 16, 31, 63, 31, 11, 5)};
    }
}

// An empty or inverted range counts as unchanged. This covers a rectangle that touches a row's
// edge, where one side has no bytes to compare.
bool unchanged(const skiffscreen& screen, const std::vector<std::uint8_t>& before, std::size_t from, std::size_t to) {
    return from >= to || std::memcmp(screen.localmemory + from, before.data() + from, to - from) == 0;
}

// Aborts, naming the row, when a decoder changed the framebuffer outside its rectangle (an
// empty rectangle may change nothing): no sanitizer sees such a write, since the framebuffer is
// one allocation.
void refuseChangesOutside(const FramebufferRectangle& rect, const std::vector<std::uint8_t>& before,
                          const skiffscreen& screen) {
    const std::size_t bytesPerPixel = screen.bytesperpixel;
    const std::size_t rowBytes = screen.bytesperrow;
    const bool empty = rect.w == 0 || rect.h == 0;
    // The number of rows comes from the snapshot's size, not from side.
    for (std::size_t row = 0; row < before.size() / rowBytes; ++row) {
        // An empty rectangle crosses no row, even when fold put it inside the framebuffer, so
        // every row must then be untouched.
        const bool crossesRectangle = !empty && row >= rect.y && row < std::size_t{rect.y} + rect.h;
        const std::size_t start = row * rowBytes;
        // For rows outside the rectangle, left and right both sit at the row's end, so the whole
        // row is compared. Example: with 4-byte pixels, 256-byte rows and x 10, w 5, a crossed row
        // compares bytes [start, start+40) and [start+60, start+256).
        const std::size_t left = start + (crossesRectangle ? rect.x * bytesPerPixel : rowBytes);
        const std::size_t right = start + (crossesRectangle ? (std::size_t{rect.x} + rect.w) * bytesPerPixel : rowBytes);
        if (unchanged(screen, before, start, left) && unchanged(screen, before, right, start + rowBytes)) continue;
        std::fprintf(stderr, "decoder of encoding %d changed row %zu outside its rectangle x %u y %u w %u h %u\n",
                     static_cast<int>(rect.encoding), row, rect.x, rect.y, rect.w, rect.h);
        // Aborting makes the fuzzer record the input as a crash.
        std::abort();
    }
}

}  // namespace

// x and y land in 0..63, and w and h in 0..side−x and 0..side−y, so x+w and y+h never pass 64. An
// empty rectangle instead keeps its raw position scaled by 257, which spreads 0..255 over
// 0..65535. Example: {60, 0, 10, 200} gives w = 10 % 5 = 0, so the result is x 15420, y 0, w 0, h
// 200 % 65 = 5.
FramebufferRectangle DecoderHarness::fold(const std::uint8_t geometry[4], std::int32_t encoding) {
    const auto x = static_cast<std::uint16_t>(geometry[0] % side);
    const auto y = static_cast<std::uint16_t>(geometry[1] % side);
    const auto w = static_cast<std::uint16_t>(geometry[2] % (side + 1 - x));
    const auto h = static_cast<std::uint16_t>(geometry[3] % (side + 1 - y));
    if (w == 0 || h == 0)
        return {static_cast<std::uint16_t>(geometry[0] * 257), static_cast<std::uint16_t>(geometry[1] * 257), w, h,
                encoding};
    return {x, y, w, h, encoding};
}

int DecoderHarness::run(const std::uint8_t* data, std::size_t size) const {
    // An empty input tests nothing.
    if (size == 0) return 0;
    const PixelLayout layout = layoutFor(data[0]);
    testing::DecoderFixture fixture(side, side, layout.bytesPerPixel, layout.shader);
    fixture.record().pixelformat = layout.format;
    fixture.record().zrlecompressedpixelsize = layout.zrlePixelSize;
    fixture.paint(0xA5);  // so that a stray write of zeros shows
    FuzzRectangleInput input(data + 1, size - 1);
    // One context serves every rectangle of the input, so decoding state carries from one
    // rectangle to the next.
    const DecoderContext context = fixture.context(input);
    std::uint8_t geometry[4];
    // The loop stops after rectanglesPerInput rectangles, or as soon as fewer than four bytes
    // remain for the next geometry.
    for (int rectangle = 0; rectangle < rectanglesPerInput && input.take(sizeof geometry, geometry); ++rectangle) {
        const FramebufferRectangle rect = fold(geometry, encoding_);
        // The header goes into the stream at the read position, ahead of the rectangle's data.
        input.announce(rect);
        const skiffscreen& screen = fixture.screen();
        // The copy is taken right before decoding, so earlier rectangles' writes are not blamed on
        // this one.
        const std::vector<std::uint8_t> before(screen.localmemory, screen.localmemory + screen.memorysize);
        bool failed = false;
        try {
            decode_(context, rect);
        } catch (const EngineException&) {
            failed = true;
        }
        // The check also runs after a thrown exception, so writes made before the throw are still
        // compared.
        refuseChangesOutside(rect, before, screen);
        // No further rectangles are decoded after an engine exception.
        if (failed) break;
    }
    return 0;
}

}  // namespace teleskiff::fuzzing
