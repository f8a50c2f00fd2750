// The recording walker on hand-made streams: where each encoding's rectangle ends, which bytes it
// reports as zlib and JPEG payloads, and that a message cut off by the end of the stream is left
// out whole.

#include "RfbBytes.h"
#include "RfbStreamParser.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace teleskiff {
namespace {

using namespace rfbbytes;

Bytes header(std::uint16_t w, std::uint16_t h, std::int32_t encoding) {
    return joined({u16(0), u16(0), u16(w), u16(h), u32(static_cast<std::uint32_t>(encoding))});
}

Bytes update(std::uint16_t count) {
    return joined({u8({0, 0}), u16(count)});
}

// 32-bit pixels in depth 32: Tight sends them whole.
pixelformat thirtyTwoBits() {
    return format(32, 32, 0, 1, 255, 255, 255, 16, 8, 0);
}

struct WalkCase {
    const char* name;
    Bytes rectangle;              // one rectangle of a one-rectangle update, header included
    std::size_t zlibPayloads;     // Zlib and ZRLE
    std::size_t tightPayloads;    // with zlib data or stream resets
    std::size_t jpegPayloads;
    std::size_t firstPayloadOffset;  // from the rectangle's start, 0 when there is none
    std::size_t firstPayloadLength;
};

const Bytes fourPixels = repeated(7, 16);

const WalkCase walkCases[] = {
    {"Raw", joined({header(2, 2, 0), fourPixels}), 0, 0, 0, 0, 0},
    {"CopyRect", joined({header(2, 2, 1), u16(0), u16(0)}), 0, 0, 0, 0, 0},
    {"RRE", joined({header(2, 2, 2), u32(2), repeated(1, 4), repeated(2, 2 * (4 + 8))}), 0, 0, 0, 0, 0},
    // Four tiles: raw; background, foreground and two plain subrectangles; one coloured
    // subrectangle; nothing (the background carries on).
    {"Hextile",
     joined({header(20, 20, 5), u8({1}), repeated(3, 16 * 16 * 4), u8({2 | 4 | 8}), repeated(4, 8), u8({2}),
             repeated(5, 4), u8({8 | 16}), u8({1}), repeated(6, 6), u8({0})}),
     0, 0, 0, 0, 0},
    {"Zlib", joined({header(2, 2, 6), u32(5), repeated(9, 5)}), 1, 0, 0, 16, 5},
    {"ZRLE", joined({header(2, 2, 16), u32(3), repeated(9, 3)}), 1, 0, 0, 16, 3},
    {"TightFill", joined({header(2, 2, 7), u8({0x80}), repeated(1, 4)}), 0, 0, 0, 0, 0},
    // A JPEG of 200 bytes: the length takes two bytes.
    {"TightJpeg", joined({header(2, 2, 7), u8({0x90, 0xC8, 0x01}), repeated(1, 200)}), 0, 0, 1, 15, 200},
    // 2x1 pixels copied: 8 bytes, fewer than 12, so they come without zlib; stream 1 is reset.
    {"TightSmallCopy", joined({header(2, 1, 7), u8({0x02}), repeated(1, 8)}), 0, 1, 0, 0, 0},
    // 16x2 pixels in two colours: 2 bytes of 1-bit rows per row; too few for zlib.
    {"TightTwoColourPalette", joined({header(16, 2, 7), u8({0x40, 1, 1}), repeated(2, 8), repeated(3, 4)}), 0, 0, 0,
     0, 0},
    // 8x8 pixels in three colours on stream 2: 64 index bytes, compressed into 10.
    {"TightPalette", joined({header(8, 8, 7), u8({0x60, 1, 2}), repeated(2, 12), u8({10}), repeated(4, 10)}), 0, 1,
     0, 28, 10},
    {"TightGradient", joined({header(4, 4, 7), u8({0x40, 2, 20}), repeated(4, 20)}), 0, 1, 0, 15, 20},
};

class RfbStreamParserWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(RfbStreamParserWalk, FindsTheRectangleEndAndPayloads) {
    const WalkCase& walk = GetParam();
    const Bytes complete = joined({update(1), walk.rectangle, u8({2})});
    // A second update cut off inside its rectangle header.
    const Bytes stream = joined({complete, update(1), Bytes(walk.rectangle.begin(), walk.rectangle.begin() + 6)});

    const RfbStreamSummary summary = RfbStreamParser(20, 20, thirtyTwoBits()).parse(stream);

    EXPECT_EQ(summary.completeLength, complete.size());
    EXPECT_EQ(summary.updates, 1u);
    EXPECT_EQ(summary.rectangles, 1u);
    EXPECT_EQ(summary.zlibPayloads.size(), walk.zlibPayloads);
    EXPECT_EQ(summary.tightPayloads.size(), walk.tightPayloads);
    EXPECT_EQ(summary.jpegPayloads.size(), walk.jpegPayloads);
    if (walk.firstPayloadLength == 0) return;
    const RfbStreamSummary::Payload payload = !summary.zlibPayloads.empty()   ? summary.zlibPayloads.front()
                                              : !summary.jpegPayloads.empty() ? summary.jpegPayloads.front().bytes
                                                                              : summary.tightPayloads.front().bytes;
    EXPECT_EQ(payload.offset, 4 + walk.firstPayloadOffset);
    EXPECT_EQ(payload.length, walk.firstPayloadLength);
}

INSTANTIATE_TEST_SUITE_P(Encodings, RfbStreamParserWalk, testing::ValuesIn(walkCases),
                         [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST(RfbStreamParser, DesktopSizeChangesTheBoundsOfLaterRectangles) {
    const Bytes stream = joined({update(2), header(40, 40, -223), header(40, 40, 1), u32(0)});
    EXPECT_THROW(RfbStreamParser(20, 20, thirtyTwoBits()).parse(joined({update(1), header(40, 40, 1), u32(0)})),
                 std::runtime_error);
    EXPECT_EQ(RfbStreamParser(20, 20, thirtyTwoBits()).parse(stream).completeLength, stream.size());
}

TEST(RfbStreamParser, CutTextAndColourMapsAreSkipped) {
    const Bytes stream = joined({u8({3, 0, 0, 0}), u32(5), text("hello"), u8({1, 0}), u16(0), u16(2), repeated(0, 12)});
    const RfbStreamSummary summary = RfbStreamParser(20, 20, thirtyTwoBits()).parse(stream);
    EXPECT_EQ(summary.completeLength, stream.size());
    EXPECT_EQ(summary.updates, 0u);
}

TEST(RfbStreamParser, RefusesWhatItCannotFollow) {
    const Bytes unknownMessage = u8({77});
    const Bytes unknownEncoding = joined({update(1), header(2, 2, 99)});
    const Bytes unknownTight = joined({update(1), header(2, 2, 7), u8({0xA0})});
    for (const Bytes& stream : {unknownMessage, unknownEncoding, unknownTight})
        EXPECT_THROW(RfbStreamParser(20, 20, thirtyTwoBits()).parse(stream), std::runtime_error);
}

}  // namespace
}  // namespace teleskiff
