// The read loop after a scripted handshake: every script ends with the server closing the
// connection, so the loop runs to its end and the test looks at the framebuffer, the tile flags,
// the application and the reason the loop logged.

#include "LogCapture.h"
#include "LoggedMessages.h"
#include "NotificationCenter.h"
#include "ObserverRegistration.h"
#include "ProtocolRig.h"
#include "RfbBytes.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace teleskiff {
namespace {

using namespace rfbbytes;
using namespace std::chrono_literals;

constexpr std::uint16_t width = 300;  // 3 x 3 tiles, the last ones cut by the edges
constexpr std::uint16_t height = 260;
constexpr auto patience = 10s;

const std::string closedReason =
    "Caught QBXConnectionClosedException: VNCProtocol read: server seems to have closed the connection.";
const std::string weirdSizeReason =
    "Caught QBXConnectionException: VNCProtocol read: Rectangle of weird size received";

std::size_t handshakeLength() {
    return 12 + 1 + 1 + setEncodingsWithoutSettings().size() + 20 + 10;
}

// A pixel value that differs at every position of the framebuffer.
std::uint32_t pattern(std::uint32_t x, std::uint32_t y) {
    return 0x01000000u | y << 12 | x;
}

Bytes little32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

Bytes update(std::uint16_t count, std::initializer_list<Bytes> rectangles) {
    Bytes bytes = joined({u8({0, 0}), u16(count)});
    for (const Bytes& rectangle : rectangles) bytes.insert(bytes.end(), rectangle.begin(), rectangle.end());
    return bytes;
}

Bytes header(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h, std::int32_t encoding) {
    return joined({u16(x), u16(y), u16(w), u16(h), u32(static_cast<std::uint32_t>(encoding))});
}

// A Raw rectangle of 4-byte pixels drawn with the pattern of its own position.
Bytes rawPattern(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h) {
    Bytes bytes = header(x, y, w, h, 0);
    for (std::uint32_t row = y; row < std::uint32_t{y} + h; ++row) {
        for (std::uint32_t column = x; column < std::uint32_t{x} + w; ++column) {
            const Bytes pixel = little32(pattern(column, row));
            bytes.insert(bytes.end(), pixel.begin(), pixel.end());
        }
    }
    return bytes;
}

Bytes copyRect(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h, std::uint16_t sourceX,
               std::uint16_t sourceY) {
    return joined({header(x, y, w, h, 1), u16(sourceX), u16(sourceY)});
}

Bytes cutText(const Bytes& text) {
    return joined({u8({3, 0, 0, 0}), u32(static_cast<std::uint32_t>(text.size())), text});
}

// As servers send it: flushed, but the stream goes on.
Bytes zlibCompressed(const Bytes& plain) {
    z_stream stream{};
    deflateInit(&stream, Z_DEFAULT_COMPRESSION);
    Bytes compressed(deflateBound(&stream, static_cast<uLong>(plain.size())) + 16);
    stream.next_in = const_cast<Bytef*>(plain.data());
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = compressed.data();
    stream.avail_out = static_cast<uInt>(compressed.size());
    deflate(&stream, Z_SYNC_FLUSH);
    compressed.resize(stream.total_out);
    deflateEnd(&stream);
    return compressed;
}

Bytes appleRectangle(const Bytes& data) {
    return joined({header(0, 0, 4, 4, 1011), u32(static_cast<std::uint32_t>(data.size())), data});
}

// Several rectangles' data on one stream, each flushed, as a server sends them.
std::vector<Bytes> zlibStreamPieces(const std::vector<Bytes>& plains) {
    z_stream stream{};
    deflateInit(&stream, Z_DEFAULT_COMPRESSION);
    std::vector<Bytes> pieces;
    for (const Bytes& plain : plains) {
        Bytes compressed(deflateBound(&stream, static_cast<uLong>(plain.size())) + 16);
        stream.next_in = const_cast<Bytef*>(plain.data());
        stream.avail_in = static_cast<uInt>(plain.size());
        stream.next_out = compressed.data();
        stream.avail_out = static_cast<uInt>(compressed.size());
        deflate(&stream, Z_SYNC_FLUSH);
        compressed.resize(compressed.size() - stream.avail_out);
        pieces.push_back(std::move(compressed));
    }
    deflateEnd(&stream);
    return pieces;
}

Bytes zlibRectangle(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h, const Bytes& data) {
    return joined({header(x, y, w, h, 6), u32(static_cast<std::uint32_t>(data.size())), data});
}

// Zlib, Apple subtype 0 and Zlib again on the shared stream. The second Zlib rectangle repeats
// the Apple rectangle's pixels, so its data refer back into what only the Apple one carried.
Bytes zlibAppleZlibUpdate() {
    const auto pixelsOf = [](std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h) {
        const Bytes rectangle = rawPattern(x, y, w, h);
        return Bytes(rectangle.begin() + 12, rectangle.end());
    };
    const Bytes second = pixelsOf(10, 10, 4, 4);
    const std::vector<Bytes> pieces = zlibStreamPieces({pixelsOf(0, 0, 2, 2), second, second});
    return update(3, {zlibRectangle(0, 0, 2, 2, pieces[0]), appleRectangle(joined({u8({0}), pieces[1]})),
                      zlibRectangle(10, 10, 4, 4, pieces[2])});
}

// One engine after the handshake with a framebuffer of 4-byte pixels (300 x 260 unless given),
// all flags cleared, whose loop then reads `stream` (in the given pieces) until the server closes.
class ReadLoopSession {
public:
    explicit ReadLoopSession(std::vector<Bytes> pieces, bool openGate = true, std::uint16_t screenWidth = width,
                             std::uint16_t screenHeight = height, bool closeAfterScript = true) {
        std::vector<ScriptedRfbServer::Chunk> script{
            {0, joined({text("RFB 003.008\n"), securityTypes38({1}), securityResult(0),
                        serverInit(screenWidth, screenHeight, standard32(), "loop")})}};
        for (Bytes& piece : pieces) script.push_back({handshakeLength(), std::move(piece)});
        rig = std::make_unique<ProtocolRig>(std::move(script), closeAfterScript);
        if (!rig->engine->setupProtocol()) throw std::runtime_error("handshake failed");
        screen = rig->screen->screenstruct();
        screen->screenhaschanged = 0;
        for (std::size_t tile = 0; tile < std::size_t{screen->tilesx} * screen->tilesy; ++tile)
            screen->tilehaschanged[tile] = 0;
        if (openGate) letUpdateThreadRun();
    }

    void letUpdateThreadRun() {
        rig->gate.setStepLength(1ms);
        rig->gate.openForGood();
    }

    void run() { rig->engine->readFromSocketInBackground(); }

    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const {
        std::uint32_t value = 0;
        std::memcpy(&value, screen->localmemory + y * screen->bytesperrow + x * screen->bytesperpixel,
                    screen->bytesperpixel);
        return value;
    }

    std::vector<int> markedTiles() const {
        std::vector<int> marked;
        for (int tile = 0; tile < screen->tilesx * screen->tilesy; ++tile)
            if (screen->tilehaschanged[tile] != 0) marked.push_back(tile);
        return marked;
    }

    bool logged(const std::string& message) const { return wasLogged(log, message); }
    std::string lastMessage() const {
        const auto messages = loggedMessages(log);
        return messages.empty() ? std::string() : messages.back();
    }

    platform::LogCapture log;
    std::unique_ptr<ProtocolRig> rig;
    skiffscreen* screen = nullptr;
};

struct PixelAt {
    std::uint32_t x, y, value;
};

struct LoopCase {
    const char* name;
    Bytes stream;
    std::string reason;  // the loop's last log line
    std::vector<int> tiles;
    std::vector<PixelAt> pixels;
    std::string alsoLogged;  // empty: nothing more
    bool screenChanged = true;
};

// Rows of 4 pixels around (10, 10), first drawn by Raw and then moved by CopyRect.
const Bytes patternBlock = rawPattern(8, 8, 8, 8);

std::vector<LoopCase> loopCases() {
    return {
        {"ZeroRectangles", update(0, {}), closedReason, {}, {}, "", false},
        {"RawFullFrame", update(1, {rawPattern(0, 0, width, height)}), closedReason,
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         {{0, 0, pattern(0, 0)}, {299, 259, pattern(299, 259)}, {130, 200, pattern(130, 200)}}, ""},
        // Rows of the screen's width lie in one block and come straight from the connection;
        // narrower ones are copied in bands of rows, here two.
        {"RawNarrowerThanTheScreenInBands", update(1, {rawPattern(1, 0, width - 1, height)}), closedReason,
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         {{0, 0, 0}, {1, 0, pattern(1, 0)}, {299, 259, pattern(299, 259)}, {150, 220, pattern(150, 220)}}, ""},
        {"RawAtTheBottomRightEdge", update(1, {rawPattern(299, 259, 1, 1)}), closedReason, {8},
         {{299, 259, pattern(299, 259)}}, ""},
        {"RawOnePixelOverTheRightEdge", update(1, {rawPattern(299, 10, 2, 1)}), weirdSizeReason, {},
         {{299, 10, 0}}, "", false},
        {"RawOnePixelOverTheBottomEdge", update(1, {rawPattern(10, 259, 1, 2)}), weirdSizeReason, {}, {{10, 259, 0}}, "", false},
        {"RawWhoseXPlusWidthWrapsSixteenBits", update(1, {header(299, 0, 65535, 1, 0), repeated(7, 8)}), weirdSizeReason,
         {}, {}, "", false},
        {"RawOfWidthZeroHasNoData", update(2, {header(5, 5, 0, 9, 0), rawPattern(1, 1, 1, 1)}), closedReason, {0},
         {{1, 1, pattern(1, 1)}}, ""},
        {"RawAcrossTiles", update(1, {rawPattern(120, 120, 16, 16)}), closedReason, {0, 1, 3, 4},
         {{127, 127, pattern(127, 127)}, {128, 128, pattern(128, 128)}}, ""},
        {"CopyRectOneRowDown", update(2, {patternBlock, copyRect(8, 9, 8, 7, 8, 8)}), closedReason, {0},
         {{8, 8, pattern(8, 8)}, {8, 9, pattern(8, 8)}, {15, 15, pattern(15, 14)}}, ""},
        {"CopyRectOneRowUp", update(2, {patternBlock, copyRect(8, 8, 8, 7, 8, 9)}), closedReason, {0},
         {{8, 8, pattern(8, 9)}, {15, 14, pattern(15, 15)}, {15, 15, pattern(15, 15)}}, ""},
        {"CopyRectOneColumnRight", update(2, {patternBlock, copyRect(9, 8, 7, 8, 8, 8)}), closedReason, {0},
         {{9, 8, pattern(8, 8)}, {15, 15, pattern(14, 15)}}, ""},
        {"CopyRectOneColumnLeft", update(2, {patternBlock, copyRect(8, 8, 7, 8, 9, 8)}), closedReason, {0},
         {{8, 8, pattern(9, 8)}, {14, 15, pattern(15, 15)}}, ""},
        {"CopyRectOntoItself", update(2, {patternBlock, copyRect(8, 8, 8, 8, 8, 8)}), closedReason, {0},
         {{8, 8, pattern(8, 8)}}, "vImageCopyRect_ARGB8888: source == destination"},
        {"CopyRectSourceOutside", update(2, {patternBlock, copyRect(0, 0, 8, 8, 295, 0)}), weirdSizeReason, {0},
         {{0, 0, 0}}, ""},
        {"LastRectangleEndsTheUpdate",
         joined({update(65535, {rawPattern(0, 0, 1, 1), header(0, 0, 0, 0, -224)}), u8({1})}),
         "Caught QBXConnectionException: VNCProtocol read: Got unknown message", {0}, {{0, 0, pattern(0, 0)}}, ""},
        {"PointerPositionAndRichCursorSkipped",
         update(3, {header(3, 3, 2, 2, -232), header(0, 0, 9, 2, -239), repeated(0xEE, 9 * 2 * 4 + 2 * 2),
                    rawPattern(2, 2, 1, 1)}),
         closedReason, {0}, {{2, 2, pattern(2, 2)}, {3, 3, 0}}, "Rich Cursor encoding"},
        {"ResolutionChangeBelowSixteen", update(1, {header(0, 0, 15, 600, -223)}),
         "Caught QBXConnectionException: VNCClient read: server send invalid framebuffer size 15 x 600", {}, {}, "",
         false},
        {"UnknownEncoding", update(1, {header(0, 0, 4, 4, 3)}),
         "Caught QBXConnectionException: VNCProtocol read: Got unknown encoding", {}, {}, "Unknown encoding: 00000003",
         false},
        {"SetColourMapEntriesIsUnknown", u8({1, 0, 0, 0, 0, 0}),
         "Caught QBXConnectionException: VNCProtocol read: Got unknown message", {}, {}, "Got unknown message 01",
         false},
        {"CloseInTheMiddleOfARectangle", update(1, {header(0, 0, 10, 10, 0), repeated(1, 100)}),
         "Caught QBXConnectionClosedException: VNCServer read too few: raw data read", {}, {}, "", false},
        {"CloseInTheMiddleOfAHeader", update(2, {rawPattern(0, 0, 1, 1), u8({0, 0, 0})}),
         "Caught QBXConnectionClosedException: VNCServer read too few: RFBMessageFramebufferUpdateRectangle", {0},
         {{0, 0, pattern(0, 0)}}, ""},
        {"AppleSubtypeZeroInflatesAndIsDiscarded",
         update(2, {appleRectangle(joined({u8({0}), zlibCompressed(repeated(9, 300))})), rawPattern(4, 4, 1, 1)}),
         closedReason, {0}, {{4, 4, pattern(4, 4)}, {0, 0, 0}}, ""},
        {"AppleRectangleBetweenZlibRectanglesOnOneStream", zlibAppleZlibUpdate(), closedReason, {0},
         {{0, 0, pattern(0, 0)}, {1, 1, pattern(1, 1)}, {10, 10, pattern(10, 10)}, {13, 13, pattern(13, 13)},
          {14, 14, 0}},
         ""},
        {"AppleSubtypeZeroWithBrokenData", update(1, {appleRectangle(u8({0, 1, 2, 3, 4}))}),
         "Caught QBXConnectionException: VNCClient start: zlibread error", {}, {}, "", false},
        {"PixelFormatChangeToEightBitsRefused",
         update(1, {header(0, 0, width, height, -258), formatBytes(format(8, 8, 0, 1, 7, 7, 3, 0, 3, 6))}),
         "Caught QBXConnectionException: VNCClient start: unsupported bit depth", {}, {}, "Depth changed to: 8",
         false},
    };
}

class ReadLoopCaseTest : public testing::TestWithParam<LoopCase> {};

TEST_P(ReadLoopCaseTest, DecodesAndEndsAsExpected) {
    const LoopCase& expected = GetParam();
    ReadLoopSession session({expected.stream});
    session.run();
    EXPECT_EQ(session.lastMessage(), expected.reason);
    EXPECT_EQ(session.markedTiles(), expected.tiles);
    for (const PixelAt& pixel : expected.pixels)
        EXPECT_EQ(session.pixel(pixel.x, pixel.y), pixel.value) << pixel.x << "," << pixel.y;
    if (!expected.alsoLogged.empty()) {
        EXPECT_TRUE(session.logged(expected.alsoLogged));
    }
    EXPECT_EQ(session.screen->screenhaschanged.load(), expected.screenChanged ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ReadLoopCaseTest, testing::ValuesIn(loopCases()),
                         [](const testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

std::vector<std::uint8_t> framebufferBytes(const ReadLoopSession& session) {
    return std::vector<std::uint8_t>(session.screen->localmemory,
                                     session.screen->localmemory + session.screen->memorysize);
}

// The last rectangle spans the screen's width and more than a chunk: its rows come straight
// from the connection, a byte at a time here.
TEST(ReadLoopTest, ByteAtATimeDecodesAsWholeChunks) {
    const Bytes stream = joined({update(3, {rawPattern(0, 0, 40, 30), patternBlock, copyRect(20, 21, 10, 9, 20, 20)}),
                                 u8({2}), update(1, {rawPattern(250, 250, 50, 10)}),
                                 update(1, {rawPattern(0, 100, width, 40)})});
    ReadLoopSession whole({stream});
    whole.run();
    std::vector<Bytes> bytes;
    for (const std::uint8_t byte : stream) bytes.push_back({byte});
    ReadLoopSession piecewise(std::move(bytes));
    piecewise.run();
    EXPECT_EQ(piecewise.lastMessage(), closedReason);
    EXPECT_EQ(framebufferBytes(piecewise), framebufferBytes(whole));
    EXPECT_EQ(piecewise.markedTiles(), whole.markedTiles());
    EXPECT_EQ(piecewise.rig->application.beeps(), 1);
}

// Large rectangles narrower than the screen come straight from the connection into their rows,
// however the bytes arrive: here in pieces that end in the middle of rows, the first one also
// holding the start of the pixels in the receive buffer.
TEST(ReadLoopTest, LargeNarrowRawRectangleLandsRowByRowInAnyPieces) {
    const Bytes stream = joined({update(2, {rawPattern(1, 2, width - 1, height - 2), rawPattern(0, 0, 1, 1)}),
                                 update(1, {rawPattern(3, 0, 200, 250)})});
    ReadLoopSession whole({stream});
    whole.run();
    std::vector<Bytes> pieces;
    for (std::size_t start = 0; start < stream.size(); start += 997) {
        const std::size_t end = std::min(stream.size(), start + 997);
        pieces.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(start),
                            stream.begin() + static_cast<std::ptrdiff_t>(end));
    }
    ReadLoopSession piecewise(std::move(pieces));
    piecewise.run();
    EXPECT_EQ(piecewise.lastMessage(), closedReason);
    EXPECT_EQ(whole.pixel(1, 2), pattern(1, 2));
    EXPECT_EQ(whole.pixel(299, 259), pattern(299, 259));
    EXPECT_EQ(whole.pixel(202, 249), pattern(202, 249));
    EXPECT_EQ(whole.pixel(0, 1), 0u);
    EXPECT_EQ(framebufferBytes(piecewise), framebufferBytes(whole));
}

// The rectangle starts near the end of a full chunk: its data need more than the rest of the
// buffer holds.
TEST(ReadLoopTest, LargeRawRectangleLateInAChunk) {
    const Bytes filler = cutText(repeated('a', 40000 - 8 - 20));
    ReadLoopSession session({joined({filler, update(1, {rawPattern(0, 0, width, height)})})});
    session.run();
    EXPECT_EQ(session.lastMessage(), closedReason);
    EXPECT_EQ(session.pixel(299, 259), pattern(299, 259));
    EXPECT_EQ(session.pixel(0, 0), pattern(0, 0));
}

// A screen of 7680 x 4320: one Raw rectangle over all of it is 133 MB, more than any fixed limit
// on a message would allow. Every pixel differs from every other.
constexpr std::uint16_t width8K = 7680;
constexpr std::uint16_t height8K = 4320;

std::uint32_t pattern8K(std::uint32_t x, std::uint32_t y) {
    return y * width8K + x + 1;
}

// One row of the pattern, as the server sends it and as the framebuffer must hold it.
void writePatternRow8K(std::uint32_t y, std::uint8_t* row) {
    for (std::uint32_t x = 0; x < width8K; ++x, row += 4) {
        const std::uint32_t value = pattern8K(x, y);
        std::memcpy(row, &value, 4);
    }
}

Bytes fullScreenRaw8K() {
    Bytes bytes = joined({u8({0, 0}), u16(1), header(0, 0, width8K, height8K, 0)});
    const std::size_t headerLength = bytes.size();
    const std::size_t rowLength = std::size_t{width8K} * 4;
    bytes.resize(headerLength + rowLength * height8K);
    for (std::uint32_t y = 0; y < height8K; ++y) writePatternRow8K(y, bytes.data() + headerLength + y * rowLength);
    return bytes;
}

// The first row that is not the pattern's, or nothing.
std::optional<std::uint32_t> firstRowOtherThanPattern8K(const ReadLoopSession& session) {
    Bytes expected(std::size_t{width8K} * 4);
    for (std::uint32_t y = 0; y < height8K; ++y) {
        writePatternRow8K(y, expected.data());
        const std::uint8_t* row = session.screen->localmemory + std::size_t{y} * session.screen->bytesperrow;
        if (std::memcmp(row, expected.data(), expected.size()) != 0) return y;
    }
    return std::nullopt;
}

TEST(ReadLoopTest, FullScreenRawRectangleOfAn8KScreenLands) {
    std::vector<Bytes> stream;
    stream.push_back(fullScreenRaw8K());  // moved, not copied: it is large
    ReadLoopSession session(std::move(stream), true, width8K, height8K);
    session.run();
    EXPECT_EQ(session.lastMessage(), closedReason);
    EXPECT_EQ(firstRowOtherThanPattern8K(session), std::nullopt);
}

// The limit follows the screen, not beyond it: a rectangle one row taller than the screen, or a
// compressed length no rectangle of it can need, still ends the connection.
TEST(ReadLoopTest, OnAn8KScreenLargerClaimsStillEndTheConnection) {
    const std::vector<std::pair<Bytes, std::string>> claims{
        {update(1, {header(0, 0, width8K, height8K + 1, 0)}), weirdSizeReason},
        {update(1, {header(0, 0, 16, 16, 6), u32(0xFFFFFFFF)}),
         "Caught QBXConnectionException: VNCProtocol read: message too long: zlib length error"}};
    for (const auto& [stream, reason] : claims) {
        ReadLoopSession session({stream}, true, width8K, height8K);
        session.run();
        EXPECT_EQ(session.lastMessage(), reason);
    }
}

TEST(ReadLoopTest, BellBeepsOncePerMessage) {
    ReadLoopSession session({u8({2, 2})});
    session.run();
    EXPECT_EQ(session.rig->application.beeps(), 2);
}

TEST(ReadLoopTest, CutTextIsLatin1UpToTheFirstZeroByte) {
    ReadLoopSession session({joined({cutText(joined({text("caf"), u8({0xE9, 0xFF, 0x80, 0}), text("hidden")})),
                                     cutText({}), cutText(repeated('x', 100000))})});
    session.run();
    EXPECT_EQ(session.lastMessage(), closedReason);
    EXPECT_EQ(session.rig->application.pasteboardTexts(),
              (std::vector<std::string>{"caf\u00e9\u00ff\u0080", "", std::string(100000, 'x')}));
}

TEST(ReadLoopTest, ResolutionChangeResizesAndDecodesTheBytesAfterIt) {
    std::vector<std::string> changes;
    platform::ObserverRegistration will(platform::NotificationCenter::defaultCenter(), QBXScreenWillChangeNotification,
                                        nullptr, [&](const platform::Notification&) { changes.push_back("will"); });
    platform::ObserverRegistration did(platform::NotificationCenter::defaultCenter(), QBXScreenDidChangeNotification,
                                       nullptr, [&](const platform::Notification&) { changes.push_back("did"); });
    ReadLoopSession session({update(2, {header(0, 0, 16, 16, -223), rawPattern(0, 0, 16, 16)})});
    changes.clear();
    session.run();
    EXPECT_EQ(session.lastMessage(), closedReason);
    EXPECT_EQ(changes, (std::vector<std::string>{"will", "did"}));
    EXPECT_EQ(session.rig->screen->description(), "16x16@32 bit");
    EXPECT_EQ(session.pixel(15, 15), pattern(15, 15));
}

TEST(ReadLoopTest, PixelFormatChangeTo565DecodesTwoBytePixels) {
    const Bytes pixels16 = joined({header(1, 1, 3, 1, 0), u8({0x01, 0x02, 0x03, 0x04, 0x05, 0x06})});
    ReadLoopSession session({update(
        2, {header(0, 0, width, height, -258), formatBytes(format(16, 16, 0, 1, 31, 63, 31, 11, 5, 0)), pixels16})});
    session.run();
    EXPECT_EQ(session.lastMessage(), closedReason);
    EXPECT_TRUE(session.logged("Depth changed to: 16"));
    EXPECT_EQ(session.rig->screen->description(), "300x260@16 bit");
    EXPECT_EQ(session.rig->screen->shader(), 565u);
    EXPECT_EQ(session.pixel(1, 1), 0x0201u);
    EXPECT_EQ(session.pixel(3, 1), 0x0605u);
    EXPECT_EQ(session.pixel(4, 1), 0u);
}

// Xvnc confirms the number with an empty rectangle that carries no pixel format.
TEST(ReadLoopTest, EmptyPixelFormatChangeCarriesNothing) {
    ReadLoopSession session({update(2, {header(0, 0, 0, 0, -258), rawPattern(5, 5, 2, 2)})});
    session.run();
    EXPECT_EQ(session.lastMessage(), closedReason);
    EXPECT_EQ(session.rig->screen->description(), "300x260@32 bit");
    EXPECT_EQ(session.pixel(6, 6), pattern(6, 6));
}

TEST(ReadLoopTest, AppleSubtypeIsLoggedOncePerProcess) {
    const Bytes stream = update(2, {appleRectangle(u8({5, 1, 2})), appleRectangle(u8({5}))});
    ReadLoopSession first({stream});
    first.run();
    ReadLoopSession second({stream});
    second.run();
    const auto countIn = [](const ReadLoopSession& session) {
        const auto messages = loggedMessages(session.log);
        return std::count(messages.begin(), messages.end(), "Haventseen encoding:5");
    };
    EXPECT_EQ(countIn(first) + countIn(second), 1);
    EXPECT_EQ(second.lastMessage(), closedReason);
}

TEST(ReadLoopTest, RequestedRedrawIsHandedOverAfterAMessage) {
    std::atomic<int> updates{0};
    ReadLoopSession session({update(0, {})});
    platform::ObserverRegistration observer(platform::NotificationCenter::defaultCenter(),
                                            QBXScreenDidUpdateNotification, session.rig->screen.get(),
                                            [&](const platform::Notification&) { ++updates; });
    session.screen->notifyofscreenchanges = 1;
    session.run();
    EXPECT_EQ(updates.load(), 1);
    EXPECT_EQ(session.screen->notifyofscreenchanges.load(), 0);
}

// A frame drawn while an update is being read shows only its first rectangles: the update counts
// as in progress from its start until its end, also when the connection ends in its middle.
TEST(ReadLoopTest, AnUpdateIsInProgressWhileTheServerHoldsBackItsRest) {
    ReadLoopSession session({update(2, {rawPattern(0, 0, 1, 1), header(0, 0, 10, 10, 0)})}, true, width, height,
                            false);
    auto loop = std::async(std::launch::async, [&] { session.run(); });
    const auto firstRectangleDrawn = [&] {
        const std::lock_guard tiles(session.screen->tilelock);
        return session.pixel(0, 0) == pattern(0, 0);
    };
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!firstRectangleDrawn() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);

    EXPECT_TRUE(firstRectangleDrawn());
    EXPECT_EQ(session.screen->updateinprogress.load(), 1);
    session.rig->connection->disconnect();
    ASSERT_EQ(loop.wait_for(patience), std::future_status::ready);
    EXPECT_EQ(session.screen->updateinprogress.load(), 0);
}

TEST(ReadLoopTest, AWholeUpdateIsNoLongerInProgress) {
    ReadLoopSession session({update(1, {rawPattern(0, 0, 1, 1)})});
    session.run();
    EXPECT_EQ(session.pixel(0, 0), pattern(0, 0));
    EXPECT_EQ(session.screen->updateinprogress.load(), 0);
}

// The loop cannot return before the update thread, held at its step, has ended.
TEST(ReadLoopTest, FailureWaitsForTheUpdateThread) {
    ReadLoopSession session({u8({9})}, false);
    // The thread may start after the server's message has already ended the connection, and
    // then ends without a step: only once it waits at its first step is it known to be held.
    ASSERT_TRUE(session.rig->gate.waitUntilWaitingAt(1, patience));
    auto loop = std::async(std::launch::async, [&] { session.run(); });
    EXPECT_EQ(loop.wait_for(300ms), std::future_status::timeout);
    session.letUpdateThreadRun();
    ASSERT_EQ(loop.wait_for(patience), std::future_status::ready);
    EXPECT_EQ(session.lastMessage(), "Caught QBXConnectionException: VNCProtocol read: Got unknown message");
}

// A server that stops in the middle of a message but holds the connection: the loop gives up
// after the silence limit (shortened here), whatever part of the message it waits for, and the
// framebuffer keeps what came before.
struct SilentCase {
    const char* name;
    Bytes stream;
    const char* label;  // what the loop was reading when the server fell silent
};

std::vector<SilentCase> silentCases() {
    const Bytes fullFrame = rawPattern(0, 0, width, height);  // more than a chunk: read into the framebuffer
    return {
        {"InAMessageHeader", u8({0, 0}), "RFB_SCMSG_FramebufferUpdate"},
        {"InARectangleHeader", update(2, {rawPattern(0, 0, 1, 1), u8({0, 0, 0})}),
         "RFBMessageFramebufferUpdateRectangle"},
        {"InASmallRawRectangle", update(2, {rawPattern(0, 0, 1, 1), header(0, 0, 10, 10, 0), repeated(1, 100)}),
         "raw data read"},
        {"InAFullScreenRawRectangle", update(2, {rawPattern(0, 0, 1, 1), Bytes(fullFrame.begin(), fullFrame.end() - 5000)}),
         "raw data read"},
        {"InZlibData", update(2, {rawPattern(0, 0, 1, 1), header(0, 0, 4, 4, 6), u32(100), repeated(0, 10)}),
         "zlib length error"},
        {"InCutText", joined({update(1, {rawPattern(0, 0, 1, 1)}), u8({3, 0, 0, 0}), u32(10), text("abc")}),
         "RFB_SCMSG_ServerCutText2"},
    };
}

class ServerSilenceTest : public testing::TestWithParam<SilentCase> {};

TEST_P(ServerSilenceTest, StoppingInTheMiddleOfAMessageEndsTheConnection) {
    const SilentCase& silent = GetParam();
    ReadLoopSession session({silent.stream}, true, width, height, false);
    session.rig->engine->setServerSilenceLimit(50ms);
    auto loop = std::async(std::launch::async, [&] { session.run(); });
    if (loop.wait_for(patience) != std::future_status::ready) {
        session.rig->connection->disconnect();
        FAIL() << "the loop still waits for a server that stopped sending";
    }
    EXPECT_EQ(session.lastMessage(),
              std::string("Caught QBXConnectionClosedException: VNCProtocol read: server stopped sending in the "
                          "middle of ") +
                  silent.label + " (no byte for 0.05 s)");
    if (silent.stream.size() > 20) {
        EXPECT_EQ(session.pixel(0, 0), pattern(0, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ServerSilenceTest, testing::ValuesIn(silentCases()),
                         [](const testing::TestParamInfo<SilentCase>& info) { return std::string(info.param.name); });

// Between messages the server may stay silent for as long as it likes: here it sends its second
// update only after the update thread's idle request, 61 steps of 5 ms after the first, many
// times the silence limit.
TEST(ServerSilenceTest, SilenceBetweenMessagesIsNoFault) {
    const std::size_t firstRequest = handshakeLength() + 10;
    std::vector<ScriptedRfbServer::Chunk> script{
        {0, joined({text("RFB 003.008\n"), securityTypes38({1}), securityResult(0),
                    serverInit(width, height, standard32(), "loop")})},
        {handshakeLength(), update(1, {rawPattern(0, 0, 1, 1)})},
        {firstRequest + 10, update(1, {rawPattern(5, 5, 1, 1)})}};
    ProtocolRig rig(std::move(script), true);
    const platform::LogCapture log;
    rig.engine->setServerSilenceLimit(20ms);
    ASSERT_TRUE(rig.engine->setupProtocol());
    rig.gate.setStepLength(5ms);
    rig.gate.openForGood();
    auto loop = std::async(std::launch::async, [&] { rig.engine->readFromSocketInBackground(); });
    if (loop.wait_for(patience) != std::future_status::ready) {
        rig.connection->disconnect();
        FAIL() << "the loop did not end at the end of the stream";
    }
    const auto messages = loggedMessages(log);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), closedReason);
    std::uint32_t drawn = 0;
    const skiffscreen& screen = *rig.screen->screenstruct();
    std::memcpy(&drawn, screen.localmemory + 5 * screen.bytesperrow + 5 * 4, 4);
    EXPECT_EQ(drawn, pattern(5, 5));
}

// Mutated streams of every message kind: whatever the bytes, the loop ends without touching
// memory outside its buffers (run under AddressSanitizer).
TEST(ReadLoopTest, MutatedStreamsNeverBreakTheLoop) {
    const Bytes base = joined({update(6, {rawPattern(0, 0, 20, 10), copyRect(10, 10, 5, 5, 0, 0),
                                          header(0, 0, 9, 2, -239), repeated(0xEE, 9 * 2 * 4 + 2 * 2),
                                          appleRectangle(joined({u8({0}), zlibCompressed(repeated(9, 64))})),
                                          header(0, 0, 40, 40, -223), rawPattern(30, 30, 10, 10)}),
                               u8({2}), cutText(text("text")), update(1, {header(0, 0, 0, 0, -224)})});
    std::mt19937 random(20261214);
    // Every iteration is a whole connection; sanitizers make that about thirty times dearer.
#if defined(__SANITIZE_ADDRESS__)
    constexpr int iterations = 400;
#elif defined(__SANITIZE_THREAD__)
    constexpr int iterations = 150;
#else
    constexpr int iterations = 2000;
#endif
    for (int iteration = 0; iteration < iterations; ++iteration) {
        Bytes stream = base;
        const int mutations = 1 + static_cast<int>(random() % 4);
        for (int mutation = 0; mutation < mutations; ++mutation)
            stream[random() % stream.size()] = static_cast<std::uint8_t>(random());
        stream.resize(random() % (stream.size() + 1));
        ReadLoopSession session({stream});
        session.run();
        ASSERT_TRUE(session.lastMessage().starts_with("Caught ")) << iteration;
    }
}

}  // namespace
}  // namespace teleskiff
