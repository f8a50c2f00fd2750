// RRE rectangles from hand-made bytes, each ensured piece delivered on its own (so reading past
// an ensure is an AddressSanitizer error), at both pixel sizes.

#include "DecoderPictures.h"
#include "QBXConnectionClosedException.h"
#include "RfbEncodings.h"
#include "RREDecoder.h"
#include "StrictRectangleInput.h"

#include <gtest/gtest.h>

namespace teleskiff::testing {
namespace {

using rfb::encodingRRE;
using namespace rfbbytes;

// One subrectangle as rre() writes it: a colour made from key at the pixel size in use, then x, y,
// w and h relative to the rectangle's origin, so {'b', 0, 0, 1, 1} in a rectangle at (1, 1) lands
// on framebuffer pixel (1, 1).
struct Subrectangle {
    char key;
    std::uint16_t x, y, w, h;
};

// Lays out the header, a 32-bit count and the background, then each subrectangle's colour and four
// 16-bit fields. The count is written as given rather than taken from subrectangles.size(), so a
// case can announce more than it sends, as HugeCountReadsOneSubrectangleAtATime does.
Bytes rre(const FramebufferRectangle& rect, std::uint32_t count, char background,
          const std::vector<Subrectangle>& subrectangles, std::uint8_t bytesPerPixel) {
    Bytes bytes = joined({rectangleHeader(rect), u32(count), colour(background, bytesPerPixel)});
    for (const Subrectangle& sub : subrectangles) {
        const Bytes one = joined({colour(sub.key, bytesPerPixel), u16(sub.x), u16(sub.y), u16(sub.w), u16(sub.h)});
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return bytes;
}

// The label StrictRectangleInput records for each subrectangle's ensure; it is the only label that
// depends on the pixel size.
std::string subrectangleLabel(std::uint8_t bytesPerPixel) {
    return bytesPerPixel == 2 ? "rre16subrectangle read" : "rre32subrectangle read";
}

// The count and background come under one "rre32 read" label at both pixel sizes, then one label
// follows per subrectangle. For 2-byte pixels and 3 subrectangles that is "rre32 read" and then
// three "rre16subrectangle read".
std::vector<std::string> rreLabels(std::uint8_t bytesPerPixel, std::size_t subrectangles) {
    std::vector<std::string> labels{"rre32 read"};
    labels.insert(labels.end(), subrectangles, subrectangleLabel(bytesPerPixel));
    return labels;
}

// Every pixel of a 4 x 4 rectangle as its own subrectangle, sent from the last pixel to the first.
std::vector<Subrectangle> singlePixelsBackwards() {
    // Index 15 comes first, with key 'b' + 15 at (3, 3), and index 0 comes last, with 'b' at (0,
    // 0). No two pixels overlap, so the picture must not depend on the order received.
    std::vector<Subrectangle> subrectangles;
    for (int index = 15; index >= 0; --index)
        subrectangles.push_back({static_cast<char>('b' + index), static_cast<std::uint16_t>(index % 4),
                                 static_cast<std::uint16_t>(index / 4), 1, 1});
    return subrectangles;
}

// Each picture is the whole framebuffer, with '#' where the fixture's paint must survive, and its
// size fixes the fixture's size. In the clipping case, 'b' at (2, 2) sized 10 x 10 is cut to the
// rectangle's last 2 x 2 pixels, and 'e' at (3, 0) sized 5 x 1 is cut to framebuffer (5, 2). 'c',
// 'd' and 'f' start at or past the rectangle's width or height and draw nothing. The zero-width
// case still reads both subrectangles and leaves its two trailing bytes, counted by the last field
// 2.
std::vector<PictureCase> casesAt(std::uint8_t p) {
    const FramebufferRectangle fourByThree{1, 1, 4, 3, encodingRRE};
    const FramebufferRectangle fourByFour{1, 1, 4, 4, encodingRRE};
    const FramebufferRectangle threeByThree{1, 1, 3, 3, encodingRRE};
    const FramebufferRectangle fiveByTwo{1, 1, 5, 2, encodingRRE};
    const FramebufferRectangle insideEight{2, 2, 4, 4, encodingRRE};
    const FramebufferRectangle noWidthFarAway{65535, 65535, 0, 4, encodingRRE};
    const FramebufferRectangle noHeight{1, 1, 2, 0, encodingRRE};
    return {
        {"NoSubrectanglesIsOneColour", p, fourByThree, rre(fourByThree, 0, 'a', {}, p), rreLabels(p, 0),
         picture({{1, "######"}, {3, "#aaaa#"}, {1, "######"}})},
        {"SixteenSinglePixelsInTheOrderReceived", p, fourByFour, rre(fourByFour, 16, 'a', singlePixelsBackwards(), p),
         rreLabels(p, 16), picture({{1, "######"}, {1, "#bcde#"}, {1, "#fghi#"}, {1, "#jklm#"}, {1, "#nopq#"},
                                    {1, "######"}})},
        {"LaterSubrectanglesDrawOverEarlierOnes", p, threeByThree,
         rre(threeByThree, 3, 'a', {{'b', 0, 0, 3, 3}, {'c', 1, 1, 2, 2}, {'d', 0, 2, 1, 1}}, p), rreLabels(p, 3),
         picture({{1, "#####"}, {1, "#bbb#"}, {1, "#bcc#"}, {1, "#dcc#"}, {1, "#####"}})},
        {"OddWidthsFillTheLastColumn", p, fiveByTwo, rre(fiveByTwo, 2, 'a', {{'b', 0, 0, 3, 2}, {'c', 4, 1, 1, 1}}, p),
         rreLabels(p, 2), picture({{1, "#######"}, {1, "#bbbaa#"}, {1, "#bbbac#"}, {1, "#######"}})},
        {"SubrectanglesClippedToTheRectangle", p, insideEight,
         rre(insideEight, 5, 'a',
             {{'b', 2, 2, 10, 10}, {'c', 65535, 0, 65535, 1}, {'d', 0, 4, 1, 1}, {'e', 3, 0, 5, 1},
              {'f', 0, 65535, 2, 65535}},
             p),
         rreLabels(p, 5),
         picture({{2, "########"}, {1, "##aaae##"}, {1, "##aaaa##"}, {2, "##aabb##"}, {2, "########"}})},
        {"ZeroWidthRectangleConsumesItsSubrectangles", p, noWidthFarAway,
         joined({rre(noWidthFarAway, 2, 'a', {{'b', 0, 0, 1, 1}, {'c', 1, 1, 2, 2}}, p), u8({0, 0x7F})}),
         rreLabels(p, 2), picture({{4, "####"}}), 2},
        {"ZeroHeightRectangleDrawsNothing", p, noHeight, rre(noHeight, 1, 'a', {{'b', 0, 0, 1, 1}}, p),
         rreLabels(p, 1), picture({{4, "####"}})},
    };
}

std::vector<PictureCase> allCases() {
    // The same cases at both pixel sizes, the 2-byte ones first.
    std::vector<PictureCase> cases = casesAt(2);
    const std::vector<PictureCase> fourByte = casesAt(4);
    cases.insert(cases.end(), fourByte.begin(), fourByte.end());
    return cases;
}

class RREPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(RREPictureTest, DrawsReadsAndLeavesTheRest) {
    const PictureCase& expected = GetParam();
    // Width comes from the picture's first row and height from its row count. The fixture is
    // painted before decoding, so pixels the decoder skips still read as '#'.
    DecoderFixture fixture(static_cast<std::uint16_t>(expected.picture.front().size()),
                           static_cast<std::uint16_t>(expected.picture.size()), expected.bytesPerPixel);
    fixture.paint(paintByte);
    StrictRectangleInput input(expected.bytes);
    RREDecoder(fixture.context(input)).decode(expected.rect);
    EXPECT_EQ(pictureOf(fixture), expected.picture);
    EXPECT_EQ(input.labels(), expected.labels);
    // Only bytes after the rectangle may remain: 2 for the zero-width case, none where the case
    // gives no count.
    EXPECT_EQ(input.remaining(), expected.unread);
}

// Cut anywhere before its end, a rectangle ends with the closed connection, never with a read
// beyond what arrived.
TEST_P(RREPictureTest, EveryShorterStreamEndsWithAShortRead) {
    const PictureCase& expected = GetParam();
    // Every prefix from empty up to one byte short of the rectangle, leaving out the trailing
    // bytes no decode reads. An 8 x 8 framebuffer holds every rectangle here that draws anything.
    for (std::size_t length = 0; length < expected.bytes.size() - expected.unread; ++length) {
        DecoderFixture fixture(8, 8, expected.bytesPerPixel);
        StrictRectangleInput input(Bytes(expected.bytes.begin(), expected.bytes.begin() + static_cast<long>(length)));
        EXPECT_THROW(RREDecoder(fixture.context(input)).decode(expected.rect), QBXConnectionClosedException)
            << length;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RREPictureTest, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                             return caseName(info.param.name, info.param.bytesPerPixel);
                         });

std::vector<ShortReadCase> shortReadCases() {
    std::vector<ShortReadCase> cases;
    for (const std::uint8_t p : {2, 4}) {
        const FramebufferRectangle rect{1, 1, 2, 2, encodingRRE};
        const Bytes whole = rre(rect, 2, 'a', {{'b', 0, 0, 1, 1}, {'c', 1, 1, 1, 1}}, p);
        // The header and the 4-byte count take 16 bytes, then p bytes of background.
        const std::size_t backgroundEnd = 16 + p;
        // One byte short of the background, so the first ensure fails.
        cases.push_back({"BackgroundCutShort", p, rect, Bytes(whole.begin(), whole.begin() + 16 + p - 1),
                         "rre32 read"});
        // One byte short of the second subrectangle, which takes p + 8 bytes. For p = 2 the
        // background ends at 18 and the first subrectangle at 28, and the stream is cut at 37 of
        // 38.
        cases.push_back({"SecondSubrectangleCutShort", p, rect,
                         Bytes(whole.begin(), whole.begin() + static_cast<long>(backgroundEnd + p + 8 + p + 7)),
                         subrectangleLabel(p)});
    }
    return cases;
}

class RREShortReadTest : public ::testing::TestWithParam<ShortReadCase> {};

TEST_P(RREShortReadTest, NamesTheFieldBeingRead) {
    const ShortReadCase& expected = GetParam();
    DecoderFixture fixture(4, 4, expected.bytesPerPixel);
    StrictRectangleInput input(expected.bytes);
    try {
        RREDecoder(fixture.context(input)).decode(expected.rect);
        FAIL() << "decoded a stream that was cut short";
    } catch (const QBXConnectionClosedException& closed) {
        // The reason must name the label of the ensure that came up short.
        EXPECT_EQ(closed.reason(), "VNCServer read too few: " + expected.label);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RREShortReadTest, ::testing::ValuesIn(shortReadCases()),
                         [](const ::testing::TestParamInfo<ShortReadCase>& info) {
                             return caseName(info.param.name, info.param.bytesPerPixel);
                         });

// The count is the server's word only: the decoder reads one subrectangle at a time and never
// asks for, or sets aside room for, all that were announced.
TEST(RREDecoderTest, HugeCountReadsOneSubrectangleAtATime) {
    for (const std::uint8_t p : {2, 4}) {
        const FramebufferRectangle rect{1, 1, 2, 2, encodingRRE};
        DecoderFixture fixture(4, 4, p);
        fixture.paint(paintByte);
        // 0xFFFFFFFF subrectangles are announced, but only one is sent.
        StrictRectangleInput input(rre(rect, 0xFFFFFFFFu, 'a', {{'b', 1, 1, 1, 1}}, p));
        EXPECT_THROW(RREDecoder(fixture.context(input)).decode(rect), QBXConnectionClosedException);
        // The header and the first subrectangle are read. The last label is the second
        // subrectangle's ensure, which finds nothing.
        EXPECT_EQ(input.labels(), rreLabels(p, 2));
        // 'b' sits at (1, 1) inside a rectangle at (1, 1), so it was drawn at framebuffer (2, 2)
        // before the failure.
        EXPECT_EQ(pictureOf(fixture), picture({{1, "####"}, {1, "#aa#"}, {1, "#ab#"}, {1, "####"}}));
    }
}

}  // namespace
}  // namespace teleskiff::testing
