// Zlib and ZRLE rectangles driven directly through a strict input, with 2-byte pixels, 4-byte
// pixels and 3-byte compressed pixels. The rectangles of one case continue one deflate stream
// as a server's do, and the framebuffer starts painted so that pixels left alone show.

#include "DecoderFixture.h"
#include "LogCapture.h"
#include "LoggedMessages.h"
#include "QBXConnectionClosedException.h"
#include "QBXConnectionException.h"
#include "RfbBytes.h"
#include "RfbEncodings.h"
#include "ServerDeflateStream.h"
#include "StrictRectangleInput.h"
#include "ZlibDecoder.h"
#include "ZRLEDecoder.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <sstream>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using rfb::encodingZlib;
using rfb::encodingZRLE;
using namespace rfbbytes;
using testing::DecoderFixture;
using testing::ServerDeflateStream;
using testing::StrictRectangleInput;

constexpr std::uint16_t frameWidth = 100;
constexpr std::uint16_t frameHeight = 70;
constexpr std::uint8_t paintedByte = 0xEE;
constexpr int untouched = -1;  // still the painted bytes
constexpr int zeroPixel = -2;  // all bytes zero
const std::string zlibReadError = "VNCClient start: zlibread error";

struct PixelSizes {
    std::uint8_t framebuffer;  // bytes per pixel
    std::uint8_t compressed;   // bytes per ZRLE pixel
    const char* name;
};

const PixelSizes pixelSizes[] = {{2, 2, "TwoBytes"}, {4, 4, "FourBytes"}, {4, 3, "ThreeByteCPixels"}};

// Colour `id` (1 to 63) in `count` bytes; every byte differs, so a misplaced byte shows.
Bytes colourBytes(int id, std::size_t count) {
    const auto base = static_cast<std::uint8_t>(id);
    Bytes bytes{base, static_cast<std::uint8_t>(0x40 | base), static_cast<std::uint8_t>(0x80 | base),
                static_cast<std::uint8_t>(0xC0 | base)};
    bytes.resize(count);
    return bytes;
}

std::vector<int> times(int id, std::size_t count) {
    return std::vector<int>(count, id);
}

std::vector<int> followedBy(std::vector<int> first, const std::vector<int>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Pixels of a row from (x, y) on, by colour id.
struct ExpectedRow {
    std::uint16_t x, y;
    std::vector<int> ids;
};

// The rectangles a server sends in one case, their compressed data on one continuing stream,
// and what the framebuffer must show afterwards.
class Scenario {
public:
    explicit Scenario(const PixelSizes& sizes) : sizes(sizes) {}

    // ZRLE's pixels, Zlib's pixels, and several ZRLE pixels in a row.
    Bytes cpixel(int id) const { return colourBytes(id, sizes.compressed); }
    Bytes pixel(int id) const { return colourBytes(id, sizes.framebuffer); }
    Bytes cpixels(const std::vector<int>& ids) const { return concatenated(ids, &Scenario::cpixel); }
    Bytes pixels(const std::vector<int>& ids) const { return concatenated(ids, &Scenario::pixel); }

    void zrle(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h, const Bytes& tiles) {
        compressed({x, y, w, h, encodingZRLE}, deflated(tiles));
    }
    void zlib(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h, const Bytes& pixelBytes) {
        compressed({x, y, w, h, encodingZlib}, deflated(pixelBytes));
    }
    // A rectangle with compressed data made by hand, which the server's stream never saw.
    void compressed(const FramebufferRectangle& rect, const Bytes& data) {
        const Bytes bytes = joined({u16(rect.x), u16(rect.y), u16(rect.w), u16(rect.h),
                                    u32(static_cast<std::uint32_t>(rect.encoding)),
                                    u32(static_cast<std::uint32_t>(data.size())), data});
        input.insert(input.end(), bytes.begin(), bytes.end());
        rectangles.push_back(rect);
    }
    Bytes deflated(const Bytes& plain) {
        Bytes data = server_.flushed(plain);
        compressedSoFar += data.size();
        inflatedSoFar += plain.size();
        return data;
    }
    void expect(std::uint16_t x, std::uint16_t y, std::vector<int> ids) { rows.push_back({x, y, std::move(ids)}); }

    const PixelSizes sizes;
    Bytes input;
    std::vector<FramebufferRectangle> rectangles;
    std::vector<ExpectedRow> rows;
    std::size_t compressedSoFar = 0;
    std::size_t inflatedSoFar = 0;

private:
    Bytes concatenated(const std::vector<int>& ids, Bytes (Scenario::*one)(int) const) const {
        Bytes bytes;
        for (const int id : ids) {
            const Bytes single = (this->*one)(id);
            bytes.insert(bytes.end(), single.begin(), single.end());
        }
        return bytes;
    }

    ServerDeflateStream server_;
};

// A framebuffer of 100 x 70 painted, with the scenario's compressed pixel size.
class DecodingRun {
public:
    explicit DecodingRun(const Scenario& scenario)
        : fixture(frameWidth, frameHeight, scenario.sizes.framebuffer),
          input(scenario.input),
          scenario_(scenario) {
        fixture.record().zrlecompressedpixelsize = scenario.sizes.compressed;
        fixture.paint(paintedByte);
    }

    void decodeAll() {
        for (const FramebufferRectangle& rect : scenario_.rectangles) {
            if (rect.encoding == encodingZlib) {
                ZlibDecoder(fixture.context(input)).decode(rect);
            } else {
                ZRLEDecoder(fixture.context(input)).decode(rect);
            }
        }
    }

    // The fourth byte of a widened 3-byte pixel carries nothing; it is left out of comparisons.
    Bytes significant(Bytes bytes) const {
        if (scenario_.sizes.compressed == 3)
            for (std::size_t index = 3; index < bytes.size(); index += 4) bytes[index] = 0;
        return bytes;
    }

    Bytes expectedBytes(const std::vector<int>& ids) const {
        Bytes bytes;
        for (const int id : ids) {
            const std::size_t size = scenario_.sizes.framebuffer;
            const Bytes single = id == untouched   ? Bytes(size, paintedByte)
                                 : id == zeroPixel ? Bytes(size, 0)
                                                   : colourBytes(id, size);
            bytes.insert(bytes.end(), single.begin(), single.end());
        }
        return significant(bytes);
    }

    void checkRows() {
        for (const ExpectedRow& row : scenario_.rows) {
            const Bytes actual =
                significant(fixture.pixels(row.x, row.y, static_cast<std::uint16_t>(row.ids.size()), 1));
            EXPECT_EQ(actual, expectedBytes(row.ids)) << "row from " << row.x << "," << row.y;
        }
    }

    DecoderFixture fixture;
    StrictRectangleInput input;

private:
    const Scenario& scenario_;
};

// --- Cases that decode -------------------------------------------------------------------

void tilesOf100x70(Scenario& s) {
    s.zrle(0, 0, 100, 70,
           joined({u8({1}), s.cpixel(1), u8({0}), s.cpixels(times(2, 36 * 64)), u8({0}), s.cpixels(times(3, 64 * 6)),
                   u8({1}), s.cpixel(4)}));
    for (const std::uint16_t y : {0, 63}) s.expect(0, y, followedBy(times(1, 64), times(2, 36)));
    for (const std::uint16_t y : {64, 69}) s.expect(0, y, followedBy(times(3, 64), times(4, 36)));
}

void rawTileRowsPacked(Scenario& s) {
    s.zrle(5, 5, 3, 2, joined({u8({0}), s.cpixels({1, 2, 3, 4, 5, 6})}));
    s.expect(4, 5, {untouched, 1, 2, 3, untouched});
    s.expect(4, 6, {untouched, 4, 5, 6, untouched});
    s.expect(5, 7, times(untouched, 3));
}

void solidTileOfOddWidth(Scenario& s) {
    s.zrle(1, 1, 3, 2, joined({u8({1}), s.cpixel(7)}));
    for (const std::uint16_t y : {1, 2}) s.expect(0, y, {untouched, 7, 7, 7, untouched});
    s.expect(1, 3, times(untouched, 3));
}

// Solid tiles side by side: of one colour they are filled as one span, of two each in its own.
void solidTilesSideBySide(Scenario& s) {
    s.zrle(0, 0, 100, 70,
           joined({u8({1}), s.cpixel(5), u8({1}), s.cpixel(6), u8({1}), s.cpixel(7), u8({1}), s.cpixel(7)}));
    for (const std::uint16_t y : {0, 63}) s.expect(0, y, followedBy(times(5, 64), times(6, 36)));
    for (const std::uint16_t y : {64, 69}) s.expect(0, y, times(7, 100));
}

// The data end after the first of two solid tiles: the first is drawn, the second keeps its old
// pixels.
void solidTileThenTheDataEnd(Scenario& s) {
    s.zrle(0, 0, 100, 2, joined({u8({1}), s.cpixel(4), u8({1})}));
    s.expect(0, 1, followedBy(times(4, 64), times(untouched, 36)));
}

// Width 10 takes 2 bytes per row; the last 6 bits of each row's second byte are set and ignored.
void packedPaletteOfTwoColours(Scenario& s) {
    s.zrle(0, 0, 10, 2, joined({u8({2}), s.cpixels({5, 6}), u8({0xA7, 0x7F, 0x00, 0xFF})}));
    s.expect(0, 0, {6, 5, 6, 5, 5, 6, 6, 6, 5, 6, untouched});
    s.expect(0, 1, {5, 5, 5, 5, 5, 5, 5, 5, 6, 6, untouched});
}

void packedPaletteOfThreeColours(Scenario& s) {
    s.zrle(0, 0, 5, 1, joined({u8({3}), s.cpixels({1, 2, 3}), u8({0x19, 0x3F})}));
    s.expect(0, 0, {1, 2, 3, 2, 1, untouched});
}

void packedPaletteOfSixteenColours(Scenario& s) {
    std::vector<int> palette;
    for (int id = 1; id <= 16; ++id) palette.push_back(id);
    s.zrle(0, 0, 3, 2, joined({u8({16}), s.cpixels(palette), u8({0xF0, 0x7F, 0x12, 0x3F})}));
    s.expect(0, 0, {16, 1, 8, untouched});
    s.expect(0, 1, {2, 3, 4, untouched});
}

// Runs go on in the next row of the tile.
void plainRuns(Scenario& s) {
    s.zrle(0, 0, 4, 3, joined({u8({128}), s.cpixel(1), u8({4}), s.cpixel(2), u8({0}), s.cpixel(3), u8({5})}));
    s.expect(0, 0, {1, 1, 1, 1, untouched});
    s.expect(0, 1, {1, 2, 3, 3, untouched});
    s.expect(0, 2, {3, 3, 3, 3, untouched});
    s.expect(0, 3, times(untouched, 4));
}

// 0x83 255 2: entry 3 for 258 pixels.
void paletteRunsOf258(Scenario& s) {
    s.zrle(0, 0, 64, 5,
           joined({u8({132}), s.cpixels({1, 2, 3, 4}), u8({0x83, 255, 2}), u8({0x01}), u8({0x80, 60})}));
    for (const std::uint16_t y : {0, 3}) s.expect(0, y, times(4, 64));
    s.expect(0, 4, followedBy({4, 4, 2}, times(1, 61)));
    s.expect(0, 5, times(untouched, 64));
}

// The rest of the rectangle keeps its pixels, though valid tiles follow; the next rectangle
// starts at its own header.
template <std::uint8_t subencoding>
void invalidSubencodingEndsTheRectangle(Scenario& s) {
    s.zrle(0, 0, 100, 70,
           joined({u8({1}), s.cpixel(1), u8({subencoding}), u8({1}), s.cpixel(3), u8({1}), s.cpixel(4), u8({1}),
                   s.cpixel(6)}));
    s.zrle(0, 64, 10, 6, joined({u8({1}), s.cpixel(5)}));
    s.expect(0, 0, followedBy(times(1, 64), times(untouched, 36)));
    s.expect(0, 64, followedBy(times(5, 10), times(untouched, 90)));
    s.expect(0, 69, followedBy(times(5, 10), times(untouched, 90)));
}

// The second rectangle repeats the first, so its compressed data refer back into the first.
void twoZlibRectanglesOnOneStream(Scenario& s) {
    const Bytes pixels = s.pixels({1, 2, 3, 4, 5, 6});
    s.zlib(0, 0, 3, 2, pixels);
    s.zlib(10, 10, 3, 2, pixels);
    s.expect(0, 0, {1, 2, 3, untouched});
    s.expect(0, 1, {4, 5, 6, untouched});
    s.expect(10, 10, {1, 2, 3, untouched});
    s.expect(10, 11, {4, 5, 6, untouched});
}

void zlibAndZrleShareTheStream(Scenario& s) {
    s.zlib(0, 0, 2, 1, s.pixels({1, 2}));
    s.zrle(0, 1, 2, 1, joined({u8({1}), s.cpixel(3)}));
    s.zlib(0, 2, 2, 1, s.pixels({1, 2}));
    s.expect(0, 0, {1, 2, untouched});
    s.expect(0, 1, {3, 3, untouched});
    s.expect(0, 2, {1, 2, untouched});
}

// The inflated data end in the middle of a raw tile: the rectangle stops, the next one decodes.
void dataEndingInARawTile(Scenario& s) {
    s.zrle(0, 0, 100, 70, joined({u8({1}), s.cpixel(1), u8({0}), s.cpixels(times(2, 36 * 64 / 2))}));
    s.zrle(0, 64, 10, 6, joined({u8({1}), s.cpixel(5)}));
    s.expect(0, 0, followedBy(times(1, 64), times(untouched, 36)));
    s.expect(0, 64, followedBy(times(5, 10), times(untouched, 90)));
}

void dataEndingInARunLength(Scenario& s) {
    s.zrle(0, 0, 64, 2, joined({u8({128}), s.cpixel(1), u8({9}), s.cpixel(2), u8({255})}));
    s.zrle(0, 2, 3, 1, joined({u8({1}), s.cpixel(5)}));
    s.expect(0, 0, followedBy(times(1, 10), times(untouched, 54)));
    s.expect(0, 1, times(untouched, 64));
    s.expect(0, 2, {5, 5, 5, untouched});
}

void dataEndingInAPalette(Scenario& s) {
    s.zrle(0, 0, 4, 1, joined({u8({131}), s.cpixel(1)}));
    s.zrle(0, 1, 4, 1, joined({u8({4}), s.cpixels({1, 2, 3})}));
    s.zrle(0, 2, 3, 1, joined({u8({1}), s.cpixel(5)}));
    s.expect(0, 0, times(untouched, 4));
    s.expect(0, 1, times(untouched, 4));
    s.expect(0, 2, {5, 5, 5, untouched});
}

// A run of 1001 pixels fills its 64 x 2 tile only; the next tile's data follow its bytes.
void runsPastTheTile(Scenario& s) {
    s.zrle(0, 0, 68, 2,
           joined({u8({128}), s.cpixel(1), u8({255, 255, 255, 235}), u8({130}), s.cpixels({2, 3}), u8({0x81, 49})}));
    for (const std::uint16_t y : {0, 1}) s.expect(0, y, followedBy(followedBy(times(1, 64), times(3, 4)), {untouched}));
    s.expect(0, 2, times(untouched, 68));
}

// The first rectangle leaves sixteen entries behind; the second's indexes beyond its own
// palette must not reach them.
void paletteIndexesBeyondThePalette(Scenario& s) {
    std::vector<int> sixteen;
    for (int id = 1; id <= 16; ++id) sixteen.push_back(id);
    s.zrle(0, 1, 3, 1, joined({u8({16}), s.cpixels(sixteen), u8({0x12, 0x30})}));
    s.zrle(0, 0, 66, 1,
           joined({u8({130}), s.cpixels({1, 2}), u8({0x00, 0x05, 0x81, 60, 0x7F}), u8({3}), s.cpixels({3, 4, 5}),
                   u8({0xE0})}));
    s.expect(0, 1, {2, 3, 4, untouched});
    s.expect(0, 0, followedBy(followedBy({1, zeroPixel}, times(2, 61)), {zeroPixel, zeroPixel, 5, untouched}));
}

// An empty rectangle's compressed bytes still go through the stream: the next rectangle's data
// refer back into them (and only the empty rectangle carries the stream's header).
void emptyZlibRectangleWithData(Scenario& s) {
    const Bytes pixels = s.pixels({1, 2, 3, 4, 5, 6});
    s.zlib(0, 0, 0, 0, pixels);
    s.zlib(3, 3, 3, 2, pixels);
    s.expect(0, 0, {untouched});
    s.expect(3, 3, {1, 2, 3, untouched});
    s.expect(3, 4, {4, 5, 6, untouched});
}

void emptyZrleRectangleWithData(Scenario& s) {
    const Bytes tiles = joined({u8({0}), s.cpixels({1, 2, 3, 4, 5, 6})});
    s.zrle(0, 0, 0, 5, tiles);
    s.zrle(3, 3, 3, 2, tiles);
    s.expect(0, 0, {untouched});
    s.expect(3, 3, {1, 2, 3, untouched});
    s.expect(3, 4, {4, 5, 6, untouched});
}

struct DecodeCase {
    const char* name;
    void (*build)(Scenario&);
};

const DecodeCase decodeCases[] = {
    {"TilesOf100x70InOrder", tilesOf100x70},
    {"RawTileRowsPacked", rawTileRowsPacked},
    {"SolidTileOfOddWidth", solidTileOfOddWidth},
    {"SolidTilesSideBySide", solidTilesSideBySide},
    {"SolidTileThenTheDataEnd", solidTileThenTheDataEnd},
    {"PackedPaletteOfTwoColoursTwoBytesPerRow", packedPaletteOfTwoColours},
    {"PackedPaletteOfThreeColours", packedPaletteOfThreeColours},
    {"PackedPaletteOfSixteenColours", packedPaletteOfSixteenColours},
    {"PlainRunsWrapRows", plainRuns},
    {"PaletteRunOf258", paletteRunsOf258},
    {"Subencoding17EndsTheRectangle", invalidSubencodingEndsTheRectangle<17>},
    {"Subencoding127EndsTheRectangle", invalidSubencodingEndsTheRectangle<127>},
    {"Subencoding129EndsTheRectangle", invalidSubencodingEndsTheRectangle<129>},
    {"TwoZlibRectanglesOnOneStream", twoZlibRectanglesOnOneStream},
    {"ZlibAndZrleShareTheStream", zlibAndZrleShareTheStream},
    {"DataEndingInARawTile", dataEndingInARawTile},
    {"DataEndingInARunLength", dataEndingInARunLength},
    {"DataEndingInAPalette", dataEndingInAPalette},
    {"RunsPastTheTileAreCut", runsPastTheTile},
    {"PaletteIndexesBeyondThePaletteAreZero", paletteIndexesBeyondThePalette},
    {"EmptyZlibRectangleWithDataKeepsTheStream", emptyZlibRectangleWithData},
    {"EmptyZrleRectangleWithDataKeepsTheStream", emptyZrleRectangleWithData},
};

class ZlibZrleDecodeTest : public ::testing::TestWithParam<std::tuple<DecodeCase, PixelSizes>> {};

TEST_P(ZlibZrleDecodeTest, DrawsAndConsumesEveryRectangle) {
    const auto& [decodeCase, sizes] = GetParam();
    Scenario scenario(sizes);
    decodeCase.build(scenario);
    DecodingRun run(scenario);
    run.decodeAll();
    EXPECT_EQ(run.input.remaining(), 0u);
    run.checkRows();
}

INSTANTIATE_TEST_SUITE_P(Cases, ZlibZrleDecodeTest,
                         ::testing::Combine(::testing::ValuesIn(decodeCases), ::testing::ValuesIn(pixelSizes)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// --- Cases that end the connection -------------------------------------------------------

std::string zlibErrorLine(std::size_t totalIn, std::size_t totalOut, std::size_t availableOut,
                          std::size_t rectangleBytes) {
    std::ostringstream line;
    line << "Zlib error: " << totalIn << ' ' << totalOut << ' ' << availableOut << ' ' << rectangleBytes;
    return line.str();
}

// Each builder returns the log line expected with an inflate buffer of `bufferSize` bytes.
template <std::int32_t encoding>
std::string brokenDataAfterAGoodRectangle(Scenario& s, std::size_t bufferSize) {
    s.zlib(0, 0, 2, 1, s.pixels({1, 2}));
    // A final block of the reserved type: zlib stops at its first byte.
    s.compressed({0, 0, 4, 4, encoding}, u8({0x07, 0x00, 0x00}));
    return zlibErrorLine(s.compressedSoFar + 1, s.inflatedSoFar, bufferSize, 16u * s.sizes.framebuffer);
}

std::string zlibRectangleInflatingShort(Scenario& s, std::size_t bufferSize) {
    s.zlib(0, 0, 2, 2, s.pixels({1, 2, 3}));
    return zlibErrorLine(s.compressedSoFar, s.inflatedSoFar, bufferSize - s.inflatedSoFar, 4u * s.sizes.framebuffer);
}

std::string zlibRectangleInflatingLong(Scenario& s, std::size_t bufferSize) {
    s.zlib(0, 0, 2, 2, s.pixels({1, 2, 3, 4, 5}));
    return zlibErrorLine(s.compressedSoFar, s.inflatedSoFar, bufferSize - s.inflatedSoFar, 4u * s.sizes.framebuffer);
}

// A complete zlib stream followed by more bytes: inflate stops at the stream's end.
template <std::int32_t encoding>
std::string inputLeftAfterTheStreamEnds(Scenario& s, std::size_t bufferSize) {
    const Bytes plain = joined({u8({1}), s.cpixel(1)});
    Bytes whole(compressBound(static_cast<uLong>(plain.size())));
    uLongf length = static_cast<uLongf>(whole.size());
    compress(whole.data(), &length, plain.data(), static_cast<uLong>(plain.size()));
    whole.resize(length);
    s.compressed({0, 0, 2, 2, encoding}, joined({whole, u8({0, 0, 0})}));
    return zlibErrorLine(whole.size(), plain.size(), bufferSize - plain.size(), 4u * s.sizes.framebuffer);
}

// More inflated data than the buffer holds leave input behind.
std::string zrleOverflowingTheBuffer(Scenario& s, std::size_t bufferSize) {
    s.zrle(0, 0, 4, 4, repeated(0, bufferSize + 4096));
    return "";
}

struct FailureCase {
    const char* name;
    std::string (*build)(Scenario&, std::size_t bufferSize);  // the log line; empty: any Zlib error line
};

const FailureCase failureCases[] = {
    {"ZlibInflateError", brokenDataAfterAGoodRectangle<encodingZlib>},
    {"ZrleInflateError", brokenDataAfterAGoodRectangle<encodingZRLE>},
    {"ZlibInflatingFewerBytesThanPixels", zlibRectangleInflatingShort},
    {"ZlibInflatingMoreBytesThanPixels", zlibRectangleInflatingLong},
    {"ZlibInputLeftAfterTheStreamEnds", inputLeftAfterTheStreamEnds<encodingZlib>},
    {"ZrleInputLeftAfterTheStreamEnds", inputLeftAfterTheStreamEnds<encodingZRLE>},
    {"ZrleOverflowingTheInflateBuffer", zrleOverflowingTheBuffer},
};

class ZlibZrleFailureTest : public ::testing::TestWithParam<std::tuple<FailureCase, PixelSizes>> {};

TEST_P(ZlibZrleFailureTest, LogsTheStreamAndEndsTheConnection) {
    const auto& [failureCase, sizes] = GetParam();
    const std::size_t bufferSize = DecoderFixture(frameWidth, frameHeight, sizes.framebuffer).record().zlibbuffersize;
    Scenario scenario(sizes);
    const std::string expectedLine = failureCase.build(scenario, bufferSize);
    DecodingRun run(scenario);
    platform::LogCapture log;
    try {
        run.decodeAll();
        FAIL() << "the rectangles decoded";
    } catch (const QBXConnectionException& failure) {
        EXPECT_EQ(failure.reason(), zlibReadError);
    }
    const std::vector<std::string> messages = loggedMessages(log);
    ASSERT_EQ(messages.size(), 1u);
    if (expectedLine.empty()) {
        EXPECT_TRUE(messages[0].starts_with("Zlib error: ")) << messages[0];
    } else {
        EXPECT_EQ(messages[0], expectedLine);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZlibZrleFailureTest,
                         ::testing::Combine(::testing::ValuesIn(failureCases), ::testing::ValuesIn(pixelSizes)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// --- Reading the rectangle ----------------------------------------------------------------

struct ReadingCase {
    const char* name;
    std::int32_t encoding;
    Bytes bytes;  // after the 12-byte header; empty: the length and data of one good pixel
    std::vector<std::string> labels;
    std::string failure;  // kind and reason; empty: none
};

std::vector<ReadingCase> readingCases() {
    return {
        {"ZlibLabels", encodingZlib, {}, {"zlib read RFBRect", "zlib length error"}, ""},
        {"ZrleLabels", encodingZRLE, {}, {"zrle read RFBRect", "zrle length error"}, ""},
        {"ZlibHeaderCutShort", encodingZlib, u8({0, 0}), {"zlib read RFBRect"},
         "QBXConnectionClosedException: VNCServer read too few: zlib read RFBRect"},
        {"ZrleDataCutShort", encodingZRLE, joined({u32(100), repeated(1, 50)}),
         {"zrle read RFBRect", "zrle length error"},
         "QBXConnectionClosedException: VNCServer read too few: zrle length error"},
        {"ZlibLengthBeyondTheCap", encodingZlib, joined({u32(0xFFFFFFF0u), repeated(1, 50)}),
         {"zlib read RFBRect", "zlib length error"},
         "QBXConnectionException: VNCProtocol read: message too long: zlib length error"},
        {"ZrleLengthBeyondTheCap", encodingZRLE, joined({u32(0xFFFFFFF0u), repeated(1, 50)}),
         {"zrle read RFBRect", "zrle length error"},
         "QBXConnectionException: VNCProtocol read: message too long: zrle length error"},
    };
}

class ZlibZrleReadingTest : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ZlibZrleReadingTest, EnsuresWithItsLabels) {
    const ReadingCase& reading = GetParam();
    DecoderFixture fixture(frameWidth, frameHeight, 4);
    ServerDeflateStream server;
    const Bytes payload = reading.encoding == encodingZlib ? colourBytes(1, 4) : joined({u8({1}), colourBytes(1, 4)});
    const Bytes compressed = server.flushed(payload);
    const Bytes data = reading.bytes.empty()
                           ? joined({u32(static_cast<std::uint32_t>(compressed.size())), compressed})
                           : reading.bytes;
    StrictRectangleInput input(
        joined({u16(0), u16(0), u16(1), u16(1), u32(static_cast<std::uint32_t>(reading.encoding)), data}));
    const FramebufferRectangle rect{0, 0, 1, 1, reading.encoding};
    std::string failure;
    try {
        if (reading.encoding == encodingZlib) {
            ZlibDecoder(fixture.context(input)).decode(rect);
        } else {
            ZRLEDecoder(fixture.context(input)).decode(rect);
        }
    } catch (const EngineException& exception) {
        failure = exception.name() + ": " + exception.reason();
    }
    EXPECT_EQ(failure, reading.failure);
    EXPECT_EQ(input.labels(), reading.labels);
    if (failure.empty()) {
        EXPECT_EQ(input.remaining(), 0u);
        EXPECT_EQ(fixture.pixel(0, 0), colourBytes(1, 4));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZlibZrleReadingTest, ::testing::ValuesIn(readingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The "32 bit" format (maxima 255, shifts 16, 8, 0) sends 3-byte pixels; raw tiles gain a zero
// fourth byte.
TEST(ZRLEDecoderTest, ThreeByteRawPixelsGainAZeroFourthByte) {
    DecoderFixture fixture(frameWidth, frameHeight, 4);
    fixture.record().zrlecompressedpixelsize = 3;
    fixture.paint(paintedByte);
    ServerDeflateStream server;
    const Bytes compressed = server.flushed(u8({0, 10, 20, 30, 40, 50, 60}));
    StrictRectangleInput input(joined({u16(7), u16(8), u16(2), u16(1), u32(encodingZRLE),
                                       u32(static_cast<std::uint32_t>(compressed.size())), compressed}));
    ZRLEDecoder(fixture.context(input)).decode({7, 8, 2, 1, encodingZRLE});
    EXPECT_EQ(fixture.pixels(7, 8, 2, 1), u8({10, 20, 30, 0, 40, 50, 60, 0}));
}

// The handshake never pairs these; the decoder must not write wider pixels than the tile has.
TEST(ZRLEDecoderTest, CompressedPixelsWiderOrNarrowerThanTheFramebufferAreRefused) {
    const PixelSizes mismatched[] = {{4, 2, "FourHoldingTwo"}, {2, 4, "TwoHoldingFour"}, {2, 3, "TwoHoldingThree"}};
    for (const PixelSizes& sizes : mismatched) {
        Scenario scenario(sizes);
        scenario.zrle(0, 0, 2, 1, joined({u8({1}), scenario.cpixel(1)}));
        DecodingRun run(scenario);
        EXPECT_THROW(run.decodeAll(), QBXConnectionException) << sizes.name;
        EXPECT_EQ(run.fixture.pixels(0, 0, 2, 1), Bytes(2u * sizes.framebuffer, paintedByte)) << sizes.name;
    }
}

}  // namespace
}  // namespace teleskiff
