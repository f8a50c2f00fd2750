// Hextile rectangles from hand-made bytes, each ensured piece delivered on its own (so reading
// past an ensure is an AddressSanitizer error), at both pixel sizes.

#include "DecoderPictures.h"
#include "HextileDecoder.h"
#include "QBXConnectionClosedException.h"
#include "RfbEncodings.h"
#include "StrictRectangleInput.h"

#include <gtest/gtest.h>

namespace teleskiff::testing {
namespace {

using rfb::encodingHextile;
using namespace rfbbytes;

// Subencoding bits.
constexpr std::uint8_t raw = 1;
// Each colour bit adds one colour of the pixel size to the tile's bytes, read before any
// subrectangles.
constexpr std::uint8_t background = 2;
constexpr std::uint8_t foreground = 4;
// With this bit a count byte follows the colours, and each subrectangle takes two bytes (position,
// then size). When coloured is also set, each subrectangle takes the pixel size plus two.
constexpr std::uint8_t anySubrects = 8;
constexpr std::uint8_t coloured = 16;

// Each label names one ensured read: StrictRectangleInput records them in order for labels(), and
// a short read puts the label into the connection-closed reason.
const std::string start = "hextile read";
const std::string tile = "hextile";
const std::string backgroundLabel = "hextilebackgroundcolor";
const std::string foregroundLabel = "hextileforegroundcolor";  // also the subrectangle count's
const std::string colouredLabel = "hextile42 read";
const std::string plainLabel = "hextileanysubrects";

// A string of count copies of key, used for the rows of expected pictures.
std::string run(int count, char key) {
    return std::string(static_cast<std::size_t>(count), key);
}

// Builds the picture cases at p bytes per pixel. Rectangles at (1,1) leave a border of '#' that
// the decoder must not touch; '0' is colour zero and letters are the colours px encodes.
std::vector<PictureCase> casesAt(std::uint8_t p) {
    const auto px = [p](char key) { return colour(key, p); };
    const auto pxs = [p](const std::string& keys) { return colours(keys, p); };
    // Twenty by twenty splits into 16 and 4 both ways, giving four tiles read left to right and
    // then top to bottom, the last a raw 4x4 of sixteen pixels. In the clipping case the 4x16
    // tile's 16x16 subrectangle (size byte 0xFF) at (2,2) is cut to 2x14. The 16x4 tile's coloured
    // 4x4 at (14,2) is cut to 2x2. The 4x4 tile's 16x16 at (3,3) keeps one pixel in foreground c,
    // and the one at x 5 lies wholly outside and draws nothing.
    const FramebufferRectangle twenty{1, 1, 20, 20, encodingHextile};
    // One tile: the subrectangle bytes 0xF0, 0x00 hold x 15 and y 0 in the high and low nibbles,
    // and a 1x1 size stored minus one, so only column 15 of the first row turns b. Both the
    // foreground colour and the count are ensured under foregroundLabel.
    const FramebufferRectangle sixteen{1, 1, 16, 16, encodingHextile};
    // Forty wide makes tiles 16, 16 and 8 wide. A first tile of subencoding 0 fills with the
    // background of 0 the rectangle starts from, while the third reuses the a set by the second.
    const FramebufferRectangle fortyByTwo{1, 1, 40, 2, encodingHextile};
    // Three 16x2 tiles. The raw middle one reads no colours or subrectangles despite its other
    // bits, so the third draws its subrectangle at x 1 in b over a from the first tile.
    const FramebufferRectangle fortyEightByTwo{1, 1, 48, 2, encodingHextile};
    // Two 16x1 tiles: the coloured subrectangle (c at 0,0, size 0x10 so 2x1) keeps the foreground,
    // so the next plain one at x 2 is drawn in a. Bits 0xE0 of a subencoding change nothing.
    const FramebufferRectangle thirtyTwoByOne{1, 1, 32, 1, encodingHextile};
    // At the frame's corner with four tiles of subencoding 0 and nothing after them, the decoder
    // must ensure no byte beyond the last tile.
    const FramebufferRectangle twentyAtTheCorner{0, 0, 20, 20, encodingHextile};
    // A zero width reads only the header, leaves the 2 following bytes unread and draws nothing,
    // even at position 65535.
    const FramebufferRectangle noWidthFarAway{65535, 65535, 0, 20, encodingHextile};
    // Zero height likewise stops after the header, leaving its one trailing byte.
    const FramebufferRectangle noHeight{0, 0, 2, 0, encodingHextile};
    // Border rows are the rectangle width plus two.
    const std::string border22 = run(22, '#');
    const std::string border34 = run(34, '#');
    return {
        {"TwentyByTwentyIsFourTilesInOrder", p, twenty,
         joined({rectangleHeader(twenty), u8({background}), px('a'), u8({background}), px('b'), u8({background}),
                 px('c'), u8({raw}), pxs("dddddeeddeeddddd")}),
         {start, tile, backgroundLabel, tile, backgroundLabel, tile, backgroundLabel, tile, "hextileraw"},
         picture({{1, border22},
                  {16, "#" + run(16, 'a') + "bbbb#"},
                  {1, "#" + run(16, 'c') + "dddd#"},
                  {2, "#" + run(16, 'c') + "deed#"},
                  {1, "#" + run(16, 'c') + "dddd#"},
                  {1, border22}})},
        {"SixteenBySixteenIsOneTileAndXYF0IsColumnFifteen", p, sixteen,
         joined({rectangleHeader(sixteen), u8({background | foreground | anySubrects}), px('a'), px('b'),
                 u8({1, 0xF0, 0x00})}),
         {start, tile, backgroundLabel, foregroundLabel, foregroundLabel, plainLabel},
         picture({{1, run(18, '#')}, {1, "#" + run(15, 'a') + "b#"}, {15, "#" + run(16, 'a') + "#"},
                  {1, run(18, '#')}})},
        {"SubencodingZeroFillsWithTheBackgroundSoFar", p, fortyByTwo,
         joined({rectangleHeader(fortyByTwo), u8({0, background}), px('a'), u8({0})}),
         {start, tile, tile, backgroundLabel, tile},
         picture({{1, run(42, '#')}, {2, "#" + run(16, '0') + run(24, 'a') + "#"}, {1, run(42, '#')}})},
        {"RawTileLeavesBackgroundAndForeground", p, fortyEightByTwo,
         joined({rectangleHeader(fortyEightByTwo), u8({background | foreground | anySubrects}), px('a'), px('b'),
                 u8({1, 0x00, 0x00}), u8({raw | background | anySubrects}), pxs("cdcdcdcdcdcdcdcddcdcdcdcdcdcdcdc"),
                 u8({anySubrects, 1, 0x10, 0x00})}),
         {start, tile, backgroundLabel, foregroundLabel, foregroundLabel, plainLabel, tile, "hextileraw", tile,
          foregroundLabel, plainLabel},
         picture({{1, run(50, '#')},
                  {1, "#b" + run(15, 'a') + "cdcdcdcdcdcdcdcd" + "ab" + run(14, 'a') + "#"},
                  {1, "#" + run(16, 'a') + "dcdcdcdcdcdcdcdc" + run(16, 'a') + "#"},
                  {1, run(50, '#')}})},
        {"ColouredSubrectangleLeavesTheForeground", p, thirtyTwoByOne,
         joined({rectangleHeader(thirtyTwoByOne), u8({foreground | anySubrects | coloured}), px('a'), u8({1}), px('c'),
                 u8({0x00, 0x10}), u8({anySubrects, 1, 0x20, 0x00})}),
         {start, tile, foregroundLabel, foregroundLabel, colouredLabel, tile, foregroundLabel, plainLabel},
         picture({{1, border34}, {1, "#cc" + run(14, '0') + "00a" + run(13, '0') + "#"}, {1, border34}})},
        {"LastTileNeedsNothingBeyondIt", p, twentyAtTheCorner,
         joined({rectangleHeader(twentyAtTheCorner), u8({0, 0, 0, 0})}), {start, tile, tile, tile, tile},
         picture({{20, run(20, '0') + "#"}, {1, run(21, '#')}})},
        {"SubrectanglesClippedToTheTile", p, twenty,
         joined({rectangleHeader(twenty), u8({background}), px('a'),
                 u8({background | foreground | anySubrects}), px('b'), px('c'), u8({1, 0x22, 0xFF}),
                 u8({background | anySubrects | coloured}), px('d'), u8({1}), px('e'), u8({0xE2, 0x33}),
                 u8({anySubrects, 2, 0x33, 0xFF, 0x50, 0x00})}),
         {start, tile, backgroundLabel, tile, backgroundLabel, foregroundLabel, foregroundLabel, plainLabel, tile,
          backgroundLabel, foregroundLabel, colouredLabel, tile, foregroundLabel, plainLabel},
         picture({{1, border22},
                  {2, "#" + run(16, 'a') + "bbbb#"},
                  {14, "#" + run(16, 'a') + "bbcc#"},
                  {2, "#" + run(20, 'd') + "#"},
                  {1, "#" + run(14, 'd') + "eedddd#"},
                  {1, "#" + run(14, 'd') + "eedddc#"},
                  {1, border22}})},
        {"SubencodingBitsAboveSixteenIgnored", p, thirtyTwoByOne,
         joined({rectangleHeader(thirtyTwoByOne), u8({0xE0 | background}), px('a'),
                 u8({0xE0 | anySubrects, 1, 0x10, 0x00})}),
         {start, tile, backgroundLabel, tile, foregroundLabel, plainLabel},
         picture({{1, border34}, {1, "#" + run(16, 'a') + "a0" + run(14, 'a') + "#"}, {1, border34}})},
        {"ZeroWidthRectangleHasNothingAfterItsHeader", p, noWidthFarAway,
         joined({rectangleHeader(noWidthFarAway), u8({raw, 0x7F})}), {start}, picture({{3, "###"}}), 2},
        {"ZeroHeightRectangleHasNothingAfterItsHeader", p, noHeight,
         joined({rectangleHeader(noHeight), u8({background})}), {start}, picture({{3, "###"}}), 1},
    };
}

// Every case runs at two and then four bytes per pixel.
std::vector<PictureCase> allCases() {
    std::vector<PictureCase> cases = casesAt(2);
    const std::vector<PictureCase> fourByte = casesAt(4);
    cases.insert(cases.end(), fourByte.begin(), fourByte.end());
    return cases;
}

class HextilePictureTest : public ::testing::TestWithParam<PictureCase> {};

// The frame is sized from the expected picture and painted first, so pixels the decoder leaves
// show as '#'. The test checks the pixels, the labels in ensure order, and the trailing bytes left
// unread.
TEST_P(HextilePictureTest, DrawsReadsAndLeavesTheRest) {
    const PictureCase& expected = GetParam();
    DecoderFixture fixture(static_cast<std::uint16_t>(expected.picture.front().size()),
                           static_cast<std::uint16_t>(expected.picture.size()), expected.bytesPerPixel);
    fixture.paint(paintByte);
    StrictRectangleInput input(expected.bytes);
    HextileDecoder(fixture.context(input)).decode(expected.rect);
    EXPECT_EQ(pictureOf(fixture), expected.picture);
    EXPECT_EQ(input.labels(), expected.labels);
    EXPECT_EQ(input.remaining(), expected.unread);
}

// Cut anywhere before its end, a rectangle ends with the closed connection, never with a read
// beyond what arrived.
TEST_P(HextilePictureTest, EveryShorterStreamEndsWithAShortRead) {
    const PictureCase& expected = GetParam();
    // Every prefix shorter than the bytes the rectangle uses, the empty one included, must throw;
    // trailing unread bytes are never needed. The 50x22 frame holds the widest (48 plus 2) and
    // tallest (20 plus 2) picture.
    for (std::size_t length = 0; length < expected.bytes.size() - expected.unread; ++length) {
        DecoderFixture fixture(50, 22, expected.bytesPerPixel);
        StrictRectangleInput input(Bytes(expected.bytes.begin(), expected.bytes.begin() + static_cast<long>(length)));
        EXPECT_THROW(HextileDecoder(fixture.context(input)).decode(expected.rect), QBXConnectionClosedException)
            << length;
    }
}

// Names join case name and pixel size, since each case runs at both sizes.
INSTANTIATE_TEST_SUITE_P(Cases, HextilePictureTest, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                             return caseName(info.param.name, info.param.bytesPerPixel);
                         });

// A decoder kept for a second rectangle starts it again from a background and foreground of 0.
TEST(HextileDecoderTest, EveryRectangleStartsFromZeroColours) {
    // The first rectangle sets background a and foreground b. The second draws a subrectangle at x
    // 1 in the foreground without setting one, so "00" rather than "0b" shows both colours back at
    // zero.
    for (const std::uint8_t p : {2, 4}) {
        const FramebufferRectangle first{0, 0, 2, 1, encodingHextile};
        const FramebufferRectangle second{0, 1, 2, 1, encodingHextile};
        DecoderFixture fixture(3, 2, p);
        fixture.paint(paintByte);
        StrictRectangleInput input(joined({rectangleHeader(first), u8({background | foreground}), colour('a', p),
                                           colour('b', p), rectangleHeader(second), u8({anySubrects, 1, 0x10, 0x00})}));
        HextileDecoder decoder(fixture.context(input));
        decoder.decode(first);
        decoder.decode(second);
        EXPECT_EQ(pictureOf(fixture), picture({{1, "aa#"}, {1, "00#"}}));
        EXPECT_EQ(input.remaining(), 0u);
    }
}

// Each stream stops short of what the named ensure asks for, on a 20x20 rectangle whose first tile
// is 16x16.
std::vector<ShortReadCase> shortReadCases() {
    std::vector<ShortReadCase> cases;
    for (const std::uint8_t p : {2, 4}) {
        const FramebufferRectangle rect{0, 0, 20, 20, encodingHextile};
        const Bytes header = rectangleHeader(rect);
        // A colour of p bytes that is count bytes short.
        const auto shortBy = [p](std::size_t count) { return repeated(0x5A, p - count); };
        cases.push_back({"HeaderCutShort", p, rect, Bytes(header.begin(), header.end() - 1), start});
        cases.push_back({"SecondSubencodingMissing", p, rect, joined({header, u8({0})}), tile});
        // A raw 16x16 tile needs 256 pixels, and one byte fewer arrives.
        cases.push_back({"RawTileCutShort", p, rect, joined({header, u8({raw}), repeated(0x5A, 16 * 16 * p - 1)}),
                         "hextileraw"});
        cases.push_back({"BackgroundCutShort", p, rect, joined({header, u8({background}), shortBy(1)}),
                         backgroundLabel});
        cases.push_back({"ForegroundCutShort", p, rect, joined({header, u8({foreground}), shortBy(1)}),
                         foregroundLabel});
        // The count byte is ensured under the foreground label.
        cases.push_back({"SubrectangleCountMissing", p, rect, joined({header, u8({anySubrects})}), foregroundLabel});
        // Two coloured subrectangles take p plus 2 bytes each, and the stream is one byte short of
        // both.
        cases.push_back({"ColouredSubrectanglesCutShort", p, rect,
                         joined({header, u8({anySubrects | coloured, 2}), repeated(0x11, p + 2 + p + 1)}),
                         colouredLabel});
        // Three plain subrectangles take two bytes each, six in all, and only five arrive.
        cases.push_back({"SubrectanglesCutShort", p, rect, joined({header, u8({anySubrects, 3}), repeated(0x11, 5)}),
                         plainLabel});
    }
    return cases;
}

class HextileShortReadTest : public ::testing::TestWithParam<ShortReadCase> {};

TEST_P(HextileShortReadTest, NamesTheFieldBeingRead) {
    const ShortReadCase& expected = GetParam();
    DecoderFixture fixture(20, 20, expected.bytesPerPixel);
    StrictRectangleInput input(expected.bytes);
    try {
        HextileDecoder(fixture.context(input)).decode(expected.rect);
        FAIL() << "decoded a stream that was cut short";
    } catch (const QBXConnectionClosedException& closed) {
        // The reason names the label of the ensure that came up short.
        EXPECT_EQ(closed.reason(), "VNCServer read too few: " + expected.label);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HextileShortReadTest, ::testing::ValuesIn(shortReadCases()),
                         [](const ::testing::TestParamInfo<ShortReadCase>& info) {
                             return caseName(info.param.name, info.param.bytesPerPixel);
                         });

}  // namespace
}  // namespace teleskiff::testing
