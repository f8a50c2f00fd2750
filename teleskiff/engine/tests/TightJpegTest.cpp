// JPEG rectangles: images compressed here with TurboJPEG's compressor, decoded into the
// framebuffer in the layout the renderer reads them in.

#include "DecoderFixture.h"
#include "LogCapture.h"
#include "PixelOperations.h"
#include "StrictRectangleInput.h"
#include "TightDecoder.h"
#include "TightRectangleWriter.h"

#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace teleskiff {
namespace {

using testing::DecoderFixture;
using testing::joinedBytes;
using testing::StrictRectangleInput;
using testing::TightRectangleWriter;
using Bytes = std::vector<std::uint8_t>;

// The 32x16 framebuffer leaves painted pixels on every side of the 16x8 rectangle at 5,3. Its
// right edge is column 20 and its bottom edge is row 10.
constexpr std::uint16_t screenWidth = 32;
constexpr std::uint16_t screenHeight = 16;
// Every byte of every pixel is set to this before decoding. paintedOutside then treats any other
// value as a write by the decoder.
constexpr std::uint8_t paintByte = 0x55;
// Quality 100 without chroma subsampling: smooth content comes back within a few steps.
constexpr int tolerance = 6;

struct Rgb {
    int red, green, blue;
};

// Smooth in both directions and different along each, so a flipped or mirrored image shows.
Rgb colourAt(int column, int row) {
    // Over the largest image made here (17x9), red runs from 40 to 184, green from 30 to 190 and
    // blue down to 92. So the uint8_t casts in rgbImage never wrap.
    return {40 + column * 9, 30 + row * 20, 200 - column * 4 - row * 6};
}

// Three bytes per pixel in red, green, blue order, rows from the top down. This matches the pitch
// of width * 3 and TJPF_RGB given to tjCompress2.
Bytes rgbImage(int width, int height) {
    Bytes pixels;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const Rgb colour = colourAt(column, row);
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(colour.red), static_cast<std::uint8_t>(colour.green),
                                         static_cast<std::uint8_t>(colour.blue)});
        }
    }
    return pixels;
}

Bytes compressedJpeg(int width, int height) {
    const Bytes pixels = rgbImage(width, height);
    // The handle is destroyed before the status is checked, so a failed compression does not leak
    // it. The output buffer comes from TurboJPEG, so it is copied and then released with tjFree.
    tjhandle compressor = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int status =
        tjCompress2(compressor, pixels.data(), width, width * 3, height, TJPF_RGB, &jpeg, &size, TJSAMP_444, 100, 0);
    tjDestroy(compressor);
    if (status != 0) throw std::runtime_error("the test JPEG could not be made");
    Bytes bytes(jpeg, jpeg + size);
    tjFree(jpeg);
    return bytes;
}

// 0x90 is a Tight control byte with JPEG compression in its top nibble. It is followed by the
// compact length and the JPEG stream itself.
Bytes jpegRectangle(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h, const Bytes& jpeg) {
    return joinedBytes(
        {TightRectangleWriter::header(x, y, w, h), {0x90}, TightRectangleWriter::compactLength(jpeg.size()), jpeg});
}

// A 1x1 Tight fill (control 0x80) whose pixel bytes are 1, 2, 3, 4.
Bytes fillRectangle(std::uint16_t x, std::uint16_t y) {
    return joinedBytes({TightRectangleWriter::header(x, y, 1, 1), {0x80, 1, 2, 3, 4}});
}

void expectNear(int actual, int expected, int allowed, int column, int row, const char* colour) {
    EXPECT_LE(std::abs(actual - expected), allowed) << colour << " at " << column << "," << row;
}

// Returns false at the first pixel outside the rectangle whose bytes are not all paintByte. With a
// width and height of 0, every pixel on the screen is checked.
bool paintedOutside(DecoderFixture& fixture, int x, int y, int w, int h, std::size_t pixelSize) {
    for (int row = 0; row < screenHeight; ++row) {
        for (int column = 0; column < screenWidth; ++column) {
            if (column >= x && column < x + w && row >= y && row < y + h) continue;
            const Bytes pixel = fixture.pixel(static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row));
            if (pixel != Bytes(pixelSize, paintByte)) return false;
        }
    }
    return true;
}

// Reads the first two bytes in host order, as the 16-bit framebuffer holds them.
std::uint16_t word(const Bytes& pixel) {
    std::uint16_t value = 0;
    std::memcpy(&value, pixel.data(), 2);
    return value;
}

// In place over rows with a gap after them: bits 5 to 14 move up, bit 15 drops out, the gap stays.
TEST(TightJpegTest, ConversionFrom555To565MovesRedAndGreenUpOneBit) {
    const std::vector<std::uint16_t> before{0xFFFF, 0x8000, 0x0020, 0x001F, 0x7C00, 0x03E0};
    const std::vector<std::uint16_t> after{0xFFDF, 0x0000, 0x0040, 0x001F, 0xF800, 0x07C0};
    // Each 8-byte row holds three pixels and a 0xABCD gap word, which must come out unchanged. For
    // example, 0x7C00 (full red in 1-5-5-5) becomes 0xF800, and 0x8000 (only the top bit) becomes
    // 0.
    std::vector<std::uint16_t> rows{before[0], before[1], before[2], 0xABCD, before[3], before[4], before[5], 0xABCD};
    const pixelops::ImageBuffer buffer{reinterpret_cast<std::uint8_t*>(rows.data()), 2, 3, 8};
    // The source and destination are the same buffer, so the conversion runs in place.
    pixelops::convertRGB555toRGB565(buffer, buffer);
    EXPECT_EQ(rows, (std::vector<std::uint16_t>{after[0], after[1], after[2], 0xABCD, after[3], after[4], after[5],
                                               0xABCD}));
}

constexpr std::uint16_t x0 = 5, y0 = 3, w0 = 16, h0 = 8;

TEST(TightJpegTest, FourBytePixelsGetBlueGreenRedFromTheTopRowDown) {
    DecoderFixture fixture(screenWidth, screenHeight, 4);
    fixture.paint(paintByte);
    StrictRectangleInput input(jpegRectangle(x0, y0, w0, h0, compressedJpeg(w0, h0)));
    // The last field, 7, repeats the encoding number that TightRectangleWriter::header writes.
    TightDecoder(fixture.context(input)).decode({x0, y0, w0, h0, 7});
    // The decoder must consume exactly the rectangle's bytes, the JPEG included.
    EXPECT_EQ(input.remaining(), 0u);
    for (int row = 0; row < h0; ++row) {
        for (int column = 0; column < w0; ++column) {
            const Bytes pixel =
                fixture.pixel(static_cast<std::uint16_t>(x0 + column), static_cast<std::uint16_t>(y0 + row));
            const Rgb expected = colourAt(column, row);
            // Byte 0 holds blue and byte 2 holds red, and row 0 of the image lands on framebuffer
            // row y0. Checking each channel against colourAt exposes a swapped, flipped or
            // mirrored result.
            expectNear(pixel[0], expected.blue, tolerance, column, row, "blue");
            expectNear(pixel[1], expected.green, tolerance, column, row, "green");
            expectNear(pixel[2], expected.red, tolerance, column, row, "red");
        }
    }
    EXPECT_TRUE(paintedOutside(fixture, x0, y0, w0, h0, 4));
}

struct SixteenBitCase {
    const char* name;
    std::uint32_t shader;
    // 565 gives red at bit 11 and a 6-bit green at bit 5. 1-5-5-5 gives red at bit 10 and a 5-bit
    // green at bit 5. Blue is always the low 5 bits.
    unsigned redShift, greenBits, greenShift;  // green: its width in bits
};

class TightJpegSixteenBitTest : public ::testing::TestWithParam<SixteenBitCase> {};

// 5-6-5 comes from 1-5-5-5 with green's new low bit 0; 1-5-5-5 keeps its top bit 0.
TEST_P(TightJpegSixteenBitTest, PacksTheColoursIntoTheShadersLayout) {
    const SixteenBitCase& layout = GetParam();
    DecoderFixture fixture(screenWidth, screenHeight, 2, layout.shader);
    fixture.paint(paintByte);
    StrictRectangleInput input(jpegRectangle(x0, y0, w0, h0, compressedJpeg(w0, h0)));
    TightDecoder(fixture.context(input)).decode({x0, y0, w0, h0, 7});
    EXPECT_EQ(input.remaining(), 0u);
    const unsigned fiveBitTolerance = 1;
    for (int row = 0; row < h0; ++row) {
        for (int column = 0; column < w0; ++column) {
            const unsigned value =
                word(fixture.pixel(static_cast<std::uint16_t>(x0 + column), static_cast<std::uint16_t>(y0 + row)));
            const Rgb expected = colourAt(column, row);
            // Green is shifted down by greenBits - 5 so that both layouts compare it in five bits.
            // Each expected 8-bit value is shifted right by 3. For example, red 40 gives 5, and a
            // JPEG error of up to 6 can cross into the neighbouring step, hence a tolerance of 1.
            const unsigned green = value >> layout.greenShift & ((1u << layout.greenBits) - 1);
            expectNear(static_cast<int>(value >> layout.redShift & 31), expected.red >> 3, fiveBitTolerance, column,
                       row, "red");
            expectNear(static_cast<int>(green >> (layout.greenBits - 5)), expected.green >> 3, fiveBitTolerance, column,
                       row, "green");
            expectNear(static_cast<int>(value & 31), expected.blue >> 3, fiveBitTolerance, column, row, "blue");
            if (layout.greenBits == 6) {
                EXPECT_EQ(green & 1, 0u);
            } else {
                EXPECT_EQ(value & 0x8000u, 0u);
            }
        }
    }
    EXPECT_TRUE(paintedOutside(fixture, x0, y0, w0, h0, 2));
}

INSTANTIATE_TEST_SUITE_P(Shaders, TightJpegSixteenBitTest,
                         ::testing::Values(SixteenBitCase{"Shader565", 565, 11, 6, 5},
                                           SixteenBitCase{"Shader555", 0, 10, 5, 5}),
                         [](const ::testing::TestParamInfo<SixteenBitCase>& info) {
                             return std::string(info.param.name);
                         });

// A JPEG that cannot be drawn is skipped with a log line, and the next rectangle decodes.
struct SkippedCase {
    const char* name;
    Bytes jpeg;
    std::string loggedText;
};

class TightJpegSkippedTest : public ::testing::TestWithParam<SkippedCase> {};

TEST_P(TightJpegSkippedTest, LeavesTheConnectionUp) {
    const SkippedCase& skipped = GetParam();
    DecoderFixture fixture(screenWidth, screenHeight, 4);
    fixture.paint(paintByte);
    // The fill rectangle after the JPEG only decodes to 1, 2, 3, 4 if the skipped rectangle's
    // bytes were all consumed.
    StrictRectangleInput input(joinedBytes({jpegRectangle(x0, y0, w0, h0, skipped.jpeg), fillRectangle(0, 0)}));
    platform::LogCapture log;
    TightDecoder(fixture.context(input)).decode({x0, y0, w0, h0, 7});
    // A fresh decoder reads the next rectangle from the same input.
    TightDecoder(fixture.context(input)).decode({0, 0, 1, 1, 7});
    EXPECT_EQ(input.remaining(), 0u);
    EXPECT_TRUE(log.containsText(skipped.loggedText)) << skipped.loggedText;
    // Pixel 0,0 lies outside the JPEG rectangle, so only the fill can have written it.
    EXPECT_EQ(fixture.pixel(0, 0), (Bytes{1, 2, 3, 4}));
}

Bytes truncated(Bytes jpeg) {
    // Keeps the first half of the stream.
    jpeg.resize(jpeg.size() / 2);
    return jpeg;
}

Bytes garbled(Bytes jpeg) {
    // XORs every third byte from the middle onward, leaving the headers at the front intact.
    for (std::size_t index = jpeg.size() / 2; index < jpeg.size(); index += 3) jpeg[index] ^= 0xA5;
    return jpeg;
}

INSTANTIATE_TEST_SUITE_P(
    Images, TightJpegSkippedTest,
    ::testing::Values(SkippedCase{"SmallerThanTheRectangle", compressedJpeg(8, 8),
                                  " Tight JPEG of 8x8 for a rectangle of 16x8 skipped"},
                      SkippedCase{"LargerThanTheRectangle", compressedJpeg(17, 8),
                                  " Tight JPEG of 17x8 for a rectangle of 16x8 skipped"},
                      SkippedCase{"NotAJpegAtAll", Bytes(300, 0x42), " Tight JPEG not decoded: "},
                      SkippedCase{"TruncatedImage", truncated(compressedJpeg(w0, h0)), " Tight JPEG not decoded: "},
                      SkippedCase{"GarbledImage", garbled(compressedJpeg(w0, h0)), " Tight JPEG not decoded: "}),
    [](const ::testing::TestParamInfo<SkippedCase>& info) { return std::string(info.param.name); });

TEST(TightJpegTest, AnImageOfTheWrongSizeDrawsNothing) {
    DecoderFixture fixture(screenWidth, screenHeight, 4);
    fixture.paint(paintByte);
    // The JPEG is 16x9 for a 16x8 rectangle.
    StrictRectangleInput input(jpegRectangle(x0, y0, w0, h0, compressedJpeg(w0, h0 + 1)));
    TightDecoder(fixture.context(input)).decode({x0, y0, w0, h0, 7});
    // An empty rectangle makes paintedOutside check the whole screen, so no pixel may have
    // changed.
    EXPECT_TRUE(paintedOutside(fixture, 0, 0, 0, 0, 4));
}

}  // namespace
}  // namespace teleskiff
