// The Tight decoder driven directly with hand-made rectangles in strict delivery: every ensure
// gets exactly the bytes it asked for, so reading or consuming beyond them fails, and an input
// that ends right after a rectangle shows that nothing more was asked for.

#include "DecoderFixture.h"
#include "LogCapture.h"
#include "QBXConnectionClosedException.h"
#include "QBXConnectionException.h"
#include "StrictRectangleInput.h"
#include "TightDecoder.h"
#include "TightGradientEncoder.h"
#include "TightRectangleWriter.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using testing::DecoderFixture;
using testing::StrictRectangleInput;
using testing::TightGradientEncoder;
using testing::TightRectangleWriter;
using Bytes = std::vector<std::uint8_t>;
using testing::joinedBytes;

// A small 16 by 8 screen, so each case's area fits inside it and the whole framebuffer can be
// compared at once.
constexpr std::uint16_t screenWidth = 16;
constexpr std::uint16_t screenHeight = 8;
// The whole framebuffer is painted with this before a case, so any byte the decoder writes outside
// its area shows up.
constexpr std::uint8_t paintByte = 0xAB;

// Labels the decoder gives its reads; the input records them in order, and a short read puts its
// label into the failure reason. The header label also covers the filter byte that follows the
// control byte.
const std::string headerLabel = "RFBMessageEncodingTight read RFBRect";
const std::string fillLabel = "RFBMessageEncodingTight read fill";
const std::string paletteCountLabel = "RFBMessageEncodingTight read palette 1";
const std::string paletteLabel = "RFBMessageEncodingTight read palette 2";
const std::string lengthLabel = "Tight read compressedlen";
const std::string dataLabel = "Tight read compressed data";
const std::string jpegLabel = "Tight read jpeg data";

// A rectangle's place and size in pixels.
struct Area {
    std::uint16_t x, y, w, h;
};

Bytes header(const Area& area) {
    return TightRectangleWriter::header(area.x, area.y, area.w, area.h);
}

// The value's two bytes in this machine's own order, as the 16-bit pixel cases expect them in the
// framebuffer.
Bytes word(std::uint16_t value) {
    Bytes bytes(2);
    std::memcpy(bytes.data(), &value, 2);
    return bytes;
}

// One pixel repeated; times({1, 2, 3, 4}, 15) gives 60 bytes.
Bytes times(const Bytes& pixel, std::size_t count) {
    Bytes bytes;
    for (std::size_t index = 0; index < count; ++index) bytes.insert(bytes.end(), pixel.begin(), pixel.end());
    return bytes;
}

// Distinct 4-byte pixels, so a pixel in the wrong place shows.
Bytes numbered(std::size_t count, std::uint8_t seed) {
    // Byte i is seed + 7 * i modulo 256, so numbered(6, 1) gives 24 bytes starting 1, 8, 15, 22.
    Bytes bytes;
    for (std::size_t index = 0; index < count * 4; ++index)
        bytes.push_back(static_cast<std::uint8_t>(seed + index * 7));
    return bytes;
}

// True when a captured line ends in a space followed by exactly the message, so the message cannot
// match the tail of a longer word.
bool loggedMessage(const platform::LogCapture& log, const std::string& message) {
    for (const std::string& line : log.lines()) {
        // The length check keeps the offset given to compare from going below zero.
        if (line.size() >= message.size() + 1 &&
            line.compare(line.size() - message.size() - 1, std::string::npos, " " + message) == 0)
            return true;
    }
    return false;
}

// Every rectangle of a case covers the same area; the framebuffer must end up painted except
// for that area, which holds `pixels` (rows packed).
struct TightCase {
    std::string name;
    // 4 or 2; it sets the framebuffer's pixel size and how many bytes each pixel of pixels takes.
    std::uint8_t bytesPerPixel = 4;
    // Passed to the fixture; the 5-6-5 gradient cases set 565, while 0 leaves the 16-bit cases in
    // the 1-5-5-5 layout.
    std::uint32_t shader = 0;
    Area area;
    // How many rectangles the input holds; each is decoded over the same area, so only the last
    // one's drawing is compared.
    std::size_t rectangles = 1;
    // All rectangles back to back; the test requires every byte to be consumed.
    Bytes input;
    Bytes pixels = {};
    std::vector<std::string> labels = {};  // empty: not checked
    std::string logged = {};               // empty: nothing particular
};

// Looks up each one-byte index in colours: paletteDrawn({0, 2}, colours) gives cA then cC. at()
// throws on an index past the list.
Bytes paletteDrawn(const Bytes& indexes, const std::vector<Bytes>& colours) {
    Bytes pixels;
    for (const std::uint8_t index : indexes) pixels = joinedBytes({pixels, colours.at(index)});
    return pixels;
}

std::vector<TightCase> formCases() {
    std::vector<TightCase> cases;
    // Three by two pixels at (3, 2): 24 bytes with four-byte pixels, enough for copied data to go
    // through zlib.
    const Area block{3, 2, 3, 2};
    const Bytes cA{0x11, 0x12, 0x13, 0x14}, cB{0x21, 0x22, 0x23, 0x24}, cC{0x31, 0x32, 0x33, 0x34};
    const std::vector<Bytes> colours{cA, cB, cC};
    const Bytes zero(4, 0);
    // The header label appears twice because the control byte and the filter byte are both read
    // under it.
    const std::vector<std::string> paletteLabels{headerLabel, headerLabel, paletteCountLabel, paletteLabel, dataLabel};
    {
        const Area area{3, 2, 5, 3};
        // Control byte 0x80 is a fill: the next four bytes are the one pixel, copied to all 15
        // pixels of the 5 by 3 area.
        cases.push_back({.name = "FillUsesTheFourBytesAsTheyCome",
                         .area = area,
                         .input = joinedBytes({header(area), {0x80, 1, 2, 3, 4}}),
                         .pixels = times({1, 2, 3, 4}, 15),
                         .labels = {headerLabel, fillLabel}});
        const Area odd{3, 2, 3, 2};
        // With two-byte pixels a fill reads only two bytes; the width of 3 makes rows of six
        // bytes.
        cases.push_back({.name = "FillOfTwoBytePixelsWithAnOddWidth",
                         .bytesPerPixel = 2,
                         .area = odd,
                         .input = joinedBytes({header(odd), {0x80, 0x34, 0x12}}),
                         .pixels = times({0x34, 0x12}, 6),
                         .labels = {headerLabel, fillLabel}});
    }
    {
        const Area area{3, 2, 2, 2};
        const Bytes pixels{1, 2, 3, 4, 5, 6, 7, 8};
        // Control byte 0x00 with no filter byte copies pixels; these 8 bytes are fewer than
        // twelve, so they come raw with no length, as the labels show.
        cases.push_back({.name = "CopyOfEightBytesComesAsItIs",
                         .bytesPerPixel = 2,
                         .area = area,
                         .input = joinedBytes({header(area), {0x00}, pixels}),
                         .pixels = pixels,
                         .labels = {headerLabel, dataLabel}});
    }
    {
        TightRectangleWriter writer;
        const Bytes pixels = numbered(6, 1);
        // At 24 bytes the copy is sent as a compact length and deflated data on stream 0, hence
        // the length label.
        cases.push_back({.name = "CopyOfTwentyFourBytesIsInflated",
                         .area = block,
                         .input = joinedBytes({header(block), {0x00}, writer.filterData(pixels, 0)}),
                         .pixels = pixels,
                         .labels = {headerLabel, lengthLabel, dataLabel}});
    }
    {
        const Area area{3, 2, 11, 1};
        const Bytes indexes{0, 1, 2, 2, 1, 0, 0, 1, 2, 2, 1};
        // 0x40 says a filter byte follows, 0x01 chooses the palette and 0x02 gives three colours
        // (count less one); with more than two colours each pixel takes one index byte, and 11
        // bytes still come raw.
        cases.push_back({.name = "ElevenDataBytesComeAsTheyAre",
                         .area = area,
                         .input = joinedBytes({header(area), {0x40, 0x01, 0x02}, cA, cB, cC, indexes}),
                         .pixels = paletteDrawn(indexes, colours),
                         .labels = paletteLabels});
    }
    {
        TightRectangleWriter writer;
        const Area area{3, 2, 12, 1};
        const Bytes indexes{0, 1, 2, 2, 1, 0, 0, 1, 2, 2, 1, 0};
        // Twelve index bytes reach the limit, so they are deflated and preceded by a compact
        // length.
        cases.push_back(
            {.name = "TwelveDataBytesAreInflated",
             .area = area,
             .input = joinedBytes({header(area), {0x40, 0x01, 0x02}, cA, cB, cC, writer.filterData(indexes, 0)}),
             .pixels = paletteDrawn(indexes, colours),
             .labels = {headerLabel, headerLabel, paletteCountLabel, paletteLabel, lengthLabel, dataLabel}});
    }
    {
        // Width 10: two bytes a row, the last six bits of each row set to show they are skipped.
        const Area area{3, 2, 10, 2};
        // Two colours take one bit a pixel, high bit first, rows padded to whole bytes: 0xB0 0x7F
        // starts 1011 0000 01, the first row's indexes, and 0x40 0xBF starts 0100 0000 10, the
        // second's.
        cases.push_back({.name = "TwoColourPaletteOfWidthTenTakesTwoBytesARow",
                         .area = area,
                         .input = joinedBytes({header(area), {0x40, 0x01, 0x01}, cA, cB, {0xB0, 0x7F, 0x40, 0xBF}}),
                         .pixels = paletteDrawn({1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0}, colours),
                         .labels = paletteLabels});
    }
    {
        const Area area{3, 2, 10, 1};
        const Bytes indexes{2, 1, 0, 0, 1, 2, 2, 1, 0, 2};
        // Three colours over width ten take a byte a pixel, ten bytes, unlike the two-byte rows of
        // the two-colour case.
        cases.push_back({.name = "ThreeColourPaletteOfWidthTenTakesTenBytes",
                         .area = area,
                         .input = joinedBytes({header(area), {0x40, 0x01, 0x02}, cA, cB, cC, indexes}),
                         .pixels = paletteDrawn(indexes, colours),
                         .labels = paletteLabels});
    }
    {
        const Area area{3, 2, 2, 2};
        // Count byte 0x00 gives a single two-byte colour, 0x77 0x66; the four index bytes after it
        // are still read, one per pixel.
        cases.push_back({.name = "OneColourPaletteUsesAnIndexBytePerPixel",
                         .bytesPerPixel = 2,
                         .area = area,
                         .input = joinedBytes({header(area), {0x40, 0x01, 0x00, 0x77, 0x66}, {0, 0, 0, 0}}),
                         .pixels = times({0x77, 0x66}, 4),
                         .labels = paletteLabels});
    }
    {
        // The two-colour rectangle before leaves its second colour in the palette's entry 128.
        const Area area{3, 2, 4, 1};
        // Only the second rectangle's drawing is checked: index 2 draws cC, and 3, 128 and 255 all
        // draw zero bytes.
        cases.push_back({.name = "IndexesBeyondThePaletteDrawZero",
                         .area = area,
                         .rectangles = 2,
                         .input = joinedBytes({header(area), {0x40, 0x01, 0x01}, cA, cB, {0xF0}, header(area),
                                               {0x40, 0x01, 0x02}, cA, cB, cC, {2, 3, 128, 255}}),
                         .pixels = joinedBytes({cC, zero, zero, zero})});
    }
    {
        const Area area{3, 2, 2, 1};
        // Filter 0x02 is the gradient: in the first row each pixel is the one on its left plus the
        // sent bytes, so 0x10 plus 1 gives 0x11; the first pixel, with no left neighbour, is taken
        // as sent.
        cases.push_back({.name = "GradientOfAFirstRow",
                         .area = area,
                         .input = joinedBytes({header(area), {0x40, 0x02}, {0x10, 0x20, 0x30, 0x40, 1, 1, 1, 1}}),
                         .pixels = {0x10, 0x20, 0x30, 0x40, 0x11, 0x21, 0x31, 0x41}});
    }
    {
        // Bottom right: byte 0 predicts 200 + 200 - 10 (made 255), byte 1 10 + 10 - 200 (made 0).
        TightRectangleWriter writer;
        const Area area{3, 2, 2, 2};
        // Top right: the left 10 plus 190 gives 200, and 200 plus 66 wraps to 10; the bottom left
        // adds the same to the pixel above.
        const Bytes differences{10, 200, 0, 0, 190, 66, 0, 0, 190, 66, 0, 0, 0, 5, 0, 7};
        cases.push_back({.name = "GradientPredictionIsClamped",
                         .area = area,
                         .input = joinedBytes({header(area), {0x40, 0x02}, writer.filterData(differences, 0)}),
                         .pixels = {10, 200, 0, 0, 200, 10, 0, 0, 200, 10, 0, 0, 255, 5, 0, 7}});
    }
    {
        const Area area{3, 2, 2, 1};
        // Packs red, green and blue fields of 5, 6 and 5 bits into one word.
        const auto rgb565 = [](int r, int g, int b) { return word(static_cast<std::uint16_t>(r << 11 | g << 5 | b)); };
        // Packs bit 15 and three 5-bit fields into one word.
        const auto rgb555 = [](int top, int r, int g, int b) {
            return word(static_cast<std::uint16_t>(top << 15 | r << 10 | g << 5 | b));
        };
        // The second pixel is the first plus the sent fields: 30 plus 3 wraps at 32 to 1, and 60
        // plus 10 wraps at 64 to 6.
        cases.push_back({.name = "Gradient565WrapsGreenAtSixtyFour",
                         .bytesPerPixel = 2,
                         .shader = 565,
                         .area = area,
                         .input = joinedBytes({header(area), {0x40, 0x02}, rgb565(30, 60, 30), rgb565(3, 10, 3)}),
                         .pixels = joinedBytes({rgb565(30, 60, 30), rgb565(1, 6, 1)})});
        // Without the 565 shader every field has five bits: 30 plus 3 gives 1, and bit 15 of the
        // result is cleared though both sent words set it.
        cases.push_back({.name = "Gradient555WrapsAtThirtyTwoAndClearsBit15",
                         .bytesPerPixel = 2,
                         .area = area,
                         .input = joinedBytes({header(area), {0x40, 0x02}, rgb555(1, 30, 30, 30), rgb555(1, 3, 3, 3)}),
                         .pixels = joinedBytes({rgb555(1, 30, 30, 30), rgb555(0, 1, 1, 1)})});
    }
    {
        // Bottom right: green predicts 63 + 63 - 0, made 63; plus 1 wraps to 0.
        const Area area{3, 2, 2, 2};
        // Green at its six-bit maximum; with top left zero, the top right and bottom left each
        // take 63 as sent on a prediction of 0.
        const Bytes green63 = word(63 << 5);
        cases.push_back({.name = "Gradient565ClampsThePrediction",
                         .bytesPerPixel = 2,
                         .shader = 565,
                         .area = area,
                         .input = joinedBytes({header(area), {0x40, 0x02}, word(0), green63, green63, word(1 << 5)}),
                         .pixels = joinedBytes({word(0), green63, green63, word(0)})});
    }
    {
        TightRectangleWriter writer;
        const Area area{3, 2, 4, 1};
        // The unknown filter 3 is logged, its deflated data are still read to the end, and the
        // area keeps its paint.
        cases.push_back({.name = "FilterThreeIsLoggedAndItsDataConsumed",
                         .area = area,
                         .input = joinedBytes({header(area), {0x40, 0x03}, writer.filterData(numbered(4, 9), 0)}),
                         .pixels = times({paintByte}, 16),
                         .labels = {headerLabel, headerLabel, lengthLabel, dataLabel},
                         .logged = "Not coded yet 3"});
    }
    {
        // Stream 2 in between must not disturb stream 0, whose third rectangle goes on from its first.
        TightRectangleWriter writer;
        const Bytes first = numbered(6, 1), second = numbered(6, 50), third = numbered(6, 99);
        // Bits 4 and 5 of the control byte choose the stream: 0x60 is stream 2 with a filter byte,
        // here 0x00 for a plain copy.
        cases.push_back({.name = "ControlBitsChooseTheStream",
                         .area = block,
                         .rectangles = 3,
                         .input = joinedBytes({header(block), {0x00}, writer.filterData(first, 0), header(block),
                                               {0x60, 0x00}, writer.filterData(second, 2), header(block), {0x00},
                                               writer.filterData(third, 0)}),
                         .pixels = third});
    }
    {
        TightRectangleWriter writer;
        const Bytes firstRectangle = joinedBytes({header(block), {0x00}, writer.filterData(numbered(6, 1), 0)});
        // The writer begins a new deflate stream 0, so the decoder has to reset its own; control
        // byte 0x01 sets the reset bit for stream 0.
        writer.restartStream(0);
        const Bytes second = numbered(6, 50);
        cases.push_back({.name = "ControlBitZeroResetsStreamZero",
                         .area = block,
                         .rectangles = 2,
                         .input = joinedBytes({firstRectangle, header(block), {0x01}, writer.filterData(second, 0)}),
                         .pixels = second});
    }
    {
        // Every stream in use, then one control byte resets all four for the rectangles after it.
        TightRectangleWriter writer;
        Bytes input;
        for (std::uint8_t stream = 0; stream < 4; ++stream)
            input = joinedBytes({input, header(block), {static_cast<std::uint8_t>(stream << 4)},
                                 writer.filterData(numbered(6, stream), stream)});
        for (std::size_t stream = 0; stream < 4; ++stream) writer.restartStream(stream);
        input = joinedBytes({input, header(block), {0x0F}, writer.filterData(numbered(6, 10), 0)});
        for (std::uint8_t stream = 1; stream < 4; ++stream)
            input = joinedBytes({input, header(block), {static_cast<std::uint8_t>(stream << 4)},
                                 writer.filterData(numbered(6, static_cast<std::uint8_t>(10 + stream)), stream)});
        // Eight rectangles: one on each stream, one with 0x0F that resets all four and uses stream
        // 0, then one on each of streams 1 to 3; the last, stream 3 with seed 13, is what stays
        // drawn.
        cases.push_back({.name = "ControlBitsZeroToThreeResetAllStreams",
                         .area = block,
                         .rectangles = 8,
                         .input = input,
                         .pixels = numbered(6, 13)});
    }
    {
        TightRectangleWriter writer;
        const Bytes firstRectangle = joinedBytes({header(block), {0x00}, writer.filterData(numbered(6, 1), 0)});
        writer.restartStream(0);
        // The second rectangle is a fill, 0x81, whose low bit resets stream 0, so the third
        // inflates from a fresh stream.
        cases.push_back({.name = "AFillRectangleResetsToo",
                         .area = block,
                         .rectangles = 3,
                         .input = joinedBytes({firstRectangle, header(block), {0x81, 9, 9, 9, 9}, header(block),
                                               {0x00}, writer.filterData(numbered(6, 70), 0)}),
                         .pixels = numbered(6, 70)});
    }
    {
        // Tiny rectangles at the very end of the input: nothing beyond them may be waited for.
        const Area empty{3, 2, 0, 2};
        // A zero-width copy reads no pixel bytes, yet its data read of zero bytes still shows in
        // the labels.
        cases.push_back({.name = "ZeroWidthCopyEndsAfterItsControlByte",
                         .area = empty,
                         .input = joinedBytes({header(empty), {0x00}}),
                         .labels = {headerLabel, dataLabel}});
        cases.push_back({.name = "ZeroWidthWithAFilterByte",
                         .area = empty,
                         .input = joinedBytes({header(empty), {0x40, 0x00}}),
                         .labels = {headerLabel, headerLabel, dataLabel}});
        const Area area{3, 2, 4, 4};
        // JPEG control 0x90 with compact length 0: nothing is drawn, so the area stays painted.
        cases.push_back({.name = "EmptyJpegAtTheEndOfTheInput",
                         .area = area,
                         .input = joinedBytes({header(area), {0x90, 0x00}}),
                         .pixels = times({paintByte}, 64),
                         .labels = {headerLabel, lengthLabel, jpegLabel}});
    }
    return cases;
}

// The whole framebuffer as it must be after the case: painted, with the case's pixels in its area.
Bytes expectedFramebuffer(DecoderFixture& fixture, const TightCase& expected) {
    // Taken from the fixture only for its size; every byte is overwritten next.
    Bytes screen = fixture.pixels(0, 0, screenWidth, screenHeight);
    std::fill(screen.begin(), screen.end(), paintByte);
    const std::size_t pixelSize = expected.bytesPerPixel;
    // Each row of pixels goes to its place in a screen 16 pixels wide: with four-byte pixels, row
    // 0 of an area at (3, 2) starts at byte (2 * 16 + 3) * 4 = 140.
    for (std::size_t row = 0; row < expected.area.h; ++row) {
        const std::size_t rowLength = expected.area.w * pixelSize;
        std::copy_n(expected.pixels.begin() + static_cast<std::ptrdiff_t>(row * rowLength), rowLength,
                    screen.begin() + static_cast<std::ptrdiff_t>(
                                         ((expected.area.y + row) * screenWidth + expected.area.x) * pixelSize));
    }
    return screen;
}

class TightFormTest : public ::testing::TestWithParam<TightCase> {};

TEST_P(TightFormTest, DrawsExactlyItsAreaAndConsumesItsBytes) {
    const TightCase& expected = GetParam();
    // Guards the case table: pixels must cover the area exactly, zero bytes for a zero width.
    ASSERT_EQ(expected.pixels.size(), std::size_t{expected.area.w} * expected.area.h * expected.bytesPerPixel);
    DecoderFixture fixture(screenWidth, screenHeight, expected.bytesPerPixel, expected.shader);
    fixture.paint(paintByte);
    StrictRectangleInput input(expected.input);
    platform::LogCapture log;
    const FramebufferRectangle rect{expected.area.x, expected.area.y, expected.area.w, expected.area.h, 7};
    // A fresh decoder for each rectangle, so whatever one rectangle leaves for the next, such as
    // the zlib streams, has to be held in the fixture's record.
    for (std::size_t index = 0; index < expected.rectangles; ++index) TightDecoder(fixture.context(input)).decode(rect);
    // Bytes left over would mean a read was skipped or fell short.
    EXPECT_EQ(input.remaining(), 0u);
    EXPECT_EQ(fixture.pixels(0, 0, screenWidth, screenHeight), expectedFramebuffer(fixture, expected));
    if (!expected.labels.empty()) {
        EXPECT_EQ(input.labels(), expected.labels);
    }
    if (!expected.logged.empty()) {
        EXPECT_TRUE(loggedMessage(log, expected.logged)) << expected.logged;
    }
}

// The case name becomes the test's name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Rectangles, TightFormTest, ::testing::ValuesIn(formCases()),
                         [](const ::testing::TestParamInfo<TightCase>& info) { return info.param.name; });

TEST(TightDecoderTest, WithoutItsResetAFreshStreamFailsToInflate) {
    TightRectangleWriter writer;
    const Area area{3, 2, 3, 2};
    const Bytes firstRectangle = joinedBytes({header(area), {0x00}, writer.filterData(numbered(6, 1), 0)});
    // The writer restarts stream 0 but the second control byte is 0x00, so the decoder goes on
    // inflating its old stream and meets a new zlib header, which the test expects to throw.
    writer.restartStream(0);
    DecoderFixture fixture(screenWidth, screenHeight, 4);
    StrictRectangleInput input(
        joinedBytes({firstRectangle, header(area), {0x00}, writer.filterData(numbered(6, 2), 0)}));
    const FramebufferRectangle rect{area.x, area.y, area.w, area.h, 7};
    TightDecoder(fixture.context(input)).decode(rect);
    EXPECT_THROW(TightDecoder(fixture.context(input)).decode(rect), QBXConnectionException);
}

// A stream that zlib no longer knows cannot be reset; that is logged and the rectangle goes on.
TEST(TightDecoderTest, AFailedResetIsOnlyLogged) {
    DecoderFixture fixture(screenWidth, screenHeight, 4);
    // Ending stream 1 outside the decoder makes its reset fail; 0x82 is a fill that asks to reset
    // stream 1.
    inflateEnd(fixture.record().tightstream[1].get());
    StrictRectangleInput input(joinedBytes({TightRectangleWriter::header(0, 0, 1, 1), {0x82, 1, 2, 3, 4}}));
    platform::LogCapture log;
    TightDecoder(fixture.context(input)).decode({0, 0, 1, 1, 7});
    EXPECT_TRUE(loggedMessage(log, "Error resetting tightstream 1"));
    EXPECT_FALSE(log.containsText("Error resetting tightstream 0"));
    // The fill is still drawn after the failed reset.
    EXPECT_EQ(fixture.pixel(0, 0), (Bytes{1, 2, 3, 4}));
}

// Compact lengths of one, two and three bytes, taken through the JPEG form with data that make
// no image: the decoder consumes exactly the announced bytes and goes on.
struct LengthCase {
    std::string name;
    Bytes lengthBytes;
    std::size_t length;
};

class TightCompactLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(TightCompactLengthTest, ConsumesTheAnnouncedBytes) {
    const LengthCase& expected = GetParam();
    const Area area{0, 0, 4, 4};
    // Control 0x90 announces JPEG; the announced bytes are 0x5A filler, which the test expects to
    // be logged as not decoded.
    Bytes bytes = joinedBytes({header(area), {0x90}, expected.lengthBytes});
    bytes.resize(bytes.size() + expected.length, 0x5A);
    DecoderFixture fixture(screenWidth, screenHeight, 4);
    StrictRectangleInput input(std::move(bytes));
    platform::LogCapture log;
    TightDecoder(fixture.context(input)).decode({area.x, area.y, area.w, area.h, 7});
    EXPECT_EQ(input.remaining(), 0u);
    std::vector<std::string> labels{headerLabel};
    // Each length byte is a separate read under the length label.
    labels.insert(labels.end(), expected.lengthBytes.size(), lengthLabel);
    labels.push_back(jpegLabel);
    EXPECT_EQ(input.labels(), labels);
    EXPECT_TRUE(log.containsText(" Tight JPEG not decoded: "));
}

// Seven bits a byte, a set high bit meaning another byte follows, and all eight bits in a third
// byte: 0x90 0x4E is 16 + 78 * 128 = 10000, and 0xFF 0xFF 0xFF is 127 + 127 * 128 + 255 * 16384 =
// 4194303.
INSTANTIATE_TEST_SUITE_P(Lengths, TightCompactLengthTest,
                         ::testing::Values(LengthCase{"OneByte", {0x05}, 5},
                                           LengthCase{"TwoBytes", {0x90, 0x4E}, 10000},
                                           LengthCase{"ThreeBytes", {0xFF, 0xFF, 0xFF}, 4194303}),
                         [](const ::testing::TestParamInfo<LengthCase>& info) { return info.param.name; });

// Rectangles that end the connection: the exception's kind and reason, and a log line.
struct FailureCase {
    std::string name;
    Bytes input;
    bool closed;  // QBXConnectionClosedException, else QBXConnectionException
    std::string reason;
    std::string loggedText;  // part of a log line; empty: not checked
    // The longest message the input allows, 64 MiB by default; a longer announced length fails
    // with "message too long".
    std::size_t cap = 64u << 20;
    // Stored in the record's tightcompressedpixelsize before decoding, while the framebuffer stays
    // at four bytes a pixel.
    std::uint8_t tightPixelSize = 4;
};

std::vector<FailureCase> failureCases() {
    const Area area{3, 2, 3, 2};
    const Bytes h = header(area);
    TightRectangleWriter writer;
    const Bytes shortOutput = writer.deflated(numbered(5, 3), 0);  // 20 bytes where 24 are needed
    const std::string tooFew = "VNCServer read too few: ";
    // For short input the reason is the fixed prefix plus the label of the read that fell short;
    // the two cap cases announce 4194303 bytes against a 1 MiB cap.
    return {
        {"TruncatedHeader", Bytes(h.begin(), h.end()), true, tooFew + headerLabel, ""},
        {"MissingFilterByte", joinedBytes({h, {0x40}}), true, tooFew + headerLabel, ""},
        {"TruncatedFill", joinedBytes({h, {0x80, 1, 2}}), true, tooFew + fillLabel, ""},
        {"MissingPaletteCount", joinedBytes({h, {0x40, 0x01}}), true, tooFew + paletteCountLabel, ""},
        {"TruncatedPalette", joinedBytes({h, {0x40, 0x01, 0x02, 1, 2, 3, 4}}), true, tooFew + paletteLabel, ""},
        {"TruncatedCompactLength", joinedBytes({h, {0x00, 0x90}}), true, tooFew + lengthLabel, ""},
        {"TruncatedCompressedData", joinedBytes({h, {0x00, 10, 1, 2, 3}}), true, tooFew + dataLabel, ""},
        {"TruncatedJpeg", joinedBytes({h, {0x90, 5, 1, 2}}), true, tooFew + jpegLabel, ""},
        {"JpegLengthBeyondTheCap", joinedBytes({h, {0x90, 0xFF, 0xFF, 0xFF}}), false,
         "VNCProtocol read: message too long: " + jpegLabel, "", 1u << 20},
        {"DataLengthBeyondTheCap", joinedBytes({h, {0x00, 0xFF, 0xFF, 0xFF}}), false,
         "VNCProtocol read: message too long: " + dataLabel, "", 1u << 20},
        {"BrokenZlibData", joinedBytes({h, {0x00, 6, 1, 2, 3, 4, 5, 6}}), false, "VNCClient tight: zlibread error",
         " Tight Zlib error: 6 "},
        {"InflatedOutputShorterThanTheFilterNeeds",
         joinedBytes({h, {0x00}, TightRectangleWriter::compactLength(shortOutput.size()), shortOutput}), false,
         "VNCClient tight: zlibread error", " Tight Zlib error: " + std::to_string(shortOutput.size()) + " "},
        {"TightPixelsOfAnotherSize", joinedBytes({h, {0x80, 1, 2}}), false, "VNCClient tight: unsupported pixel size",
         "", 64u << 20, 2},
    };
}

class TightFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(TightFailureTest, EndsTheConnectionWithItsReason) {
    const FailureCase& expected = GetParam();
    DecoderFixture fixture(screenWidth, screenHeight, 4);
    // Set before decoding so the decoder sees it.
    fixture.record().tightcompressedpixelsize = expected.tightPixelSize;
    StrictRectangleInput input(expected.input, StrictRectangleInput::Delivery::strict, expected.cap);
    platform::LogCapture log;
    try {
        TightDecoder(fixture.context(input)).decode({3, 2, 3, 2, 7});
        // Reached only if decode returns without throwing.
        ADD_FAILURE() << "no exception";
    } catch (const EngineException& failure) {
        EXPECT_EQ(failure.name(),
                  expected.closed ? QBXConnectionClosedException::kindName : QBXConnectionException::kindName);
        EXPECT_EQ(failure.reason(), expected.reason);
    }
    if (!expected.loggedText.empty()) {
        EXPECT_TRUE(log.containsText(expected.loggedText)) << expected.loggedText;
    }
}

INSTANTIATE_TEST_SUITE_P(Rectangles, TightFailureTest, ::testing::ValuesIn(failureCases()),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// Gradient images made by the encoder on the server's side come back exactly.
struct RoundTripCase {
    std::string name;
    std::uint8_t bytesPerPixel;
    std::uint32_t shader;
};

class TightGradientRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// Smooth ramps with sharp steps and noise, so the prediction is clamped both ways and sums wrap.
Bytes testImage(std::size_t width, std::size_t height, std::uint8_t bytesPerPixel, std::uint32_t shader) {
    Bytes pixels;
    std::uint32_t noise = 12345;
    for (std::size_t row = 0; row < height; ++row) {
        for (std::size_t column = 0; column < width; ++column) {
            // A linear congruential step; the bits from 16 up feed two bits of noise into each
            // byte.
            noise = noise * 1103515245u + 12345u;
            // Every fifth diagonal flips the top four bits of each byte, making sharp steps.
            const std::uint32_t step = (column + row) % 5 == 0 ? 0xF0F0F0F0u : 0;
            // Each byte ramps at its own rate along columns and rows.
            const std::uint32_t value = static_cast<std::uint32_t>(column * 0x0B070503u + row * 0x03050709u) ^ step ^
                                        (noise >> 16 & 0x03030303u);
            if (bytesPerPixel == 4) {
                for (int byte = 0; byte < 4; ++byte) pixels.push_back(static_cast<std::uint8_t>(value >> (8 * byte)));
            } else {
                // 1-5-5-5 keeps bit 15 only in the first pixel, which is sent whole.
                const bool first = row == 0 && column == 0;
                const std::uint16_t mask = shader == 565 || first ? 0xFFFF : 0x7FFF;
                const Bytes bytes = word(static_cast<std::uint16_t>(value & mask));
                pixels.insert(pixels.end(), bytes.begin(), bytes.end());
            }
        }
    }
    return pixels;
}

TEST_P(TightGradientRoundTripTest, RebuildsTheEncodedImage) {
    const RoundTripCase& parameters = GetParam();
    const Area area{1, 1, 13, 7};
    const Bytes image = testImage(area.w, area.h, parameters.bytesPerPixel, parameters.shader);
    const Bytes differences = parameters.bytesPerPixel == 4
                                  ? TightGradientEncoder::encode8888(image, area.w, area.h)
                                  : TightGradientEncoder::encode16(image, area.w, area.h, parameters.shader == 565);
    TightRectangleWriter writer;
    // Twice on one stream, the second image drawn over the first.
    const Bytes rectangle = joinedBytes({header(area), {0x50, 0x02}, writer.filterData(differences, 1)});
    const Bytes again = joinedBytes({header(area), {0x50, 0x02}, writer.filterData(differences, 1)});
    DecoderFixture fixture(screenWidth, screenHeight, parameters.bytesPerPixel, parameters.shader);
    StrictRectangleInput input(joinedBytes({rectangle, again}));
    // After each pass the area must hold the image, the second drawn over an identical first.
    for (int pass = 0; pass < 2; ++pass) {
        TightDecoder(fixture.context(input)).decode({area.x, area.y, area.w, area.h, 7});
        EXPECT_EQ(fixture.pixels(area.x, area.y, area.w, area.h), image) << "pass " << pass;
    }
    EXPECT_EQ(input.remaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Images, TightGradientRoundTripTest,
                         ::testing::Values(RoundTripCase{"FourBytePixels", 4, 0}, RoundTripCase{"Pixels565", 2, 565},
                                           RoundTripCase{"Pixels555", 2, 0}),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

}  // namespace
}  // namespace teleskiff
