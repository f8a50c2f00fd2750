// RRE and Hextile rectangles through the real read loop after a scripted handshake: the loop
// hands them to their decoders and marks the tiles they cover.

#include "LogCapture.h"
#include "LoggedMessages.h"
#include "ProtocolRig.h"
#include "RfbBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace teleskiff {
namespace {

using namespace rfbbytes;
using namespace std::chrono_literals;

constexpr std::uint16_t width = 300;  // 3 x 3 tiles of 128, the last ones cut by the edges
constexpr std::uint16_t height = 260;

// An RFB rectangle header: position, size and the signed encoding number, 2 for RRE and 5 for
// Hextile below.
Bytes header(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h, std::int32_t encoding) {
    return joined({u16(x), u16(y), u16(w), u16(h), u32(static_cast<std::uint32_t>(encoding))});
}

// 4-byte pixels in the framebuffer's little-endian order.
Bytes pixel(std::uint32_t value) {
    // Least significant byte first, so 0x11223344 goes out as 44 33 22 11.
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

constexpr std::uint32_t rreBackground = 0x11223344;
constexpr std::uint32_t rreSubrectangle = 0x55667788;
constexpr std::uint32_t firstTileBackground = 0x0A0B0C0D;
constexpr std::uint32_t secondTileBackground = 0x1A1B1C1D;
constexpr std::uint32_t secondTileForeground = 0x2A2B2C2D;

// An RRE rectangle across the first two tile columns, then a Hextile one whose 16 x 10 and
// 4 x 10 tiles reach the framebuffer's bottom right corner across two tile rows.
Bytes updateWithBothEncodings() {
    // Message type 0, a padding byte and two rectangles. The RRE subrectangle is 2 x 1 at relative
    // (1, 1), which is framebuffer (127, 1) and (128, 1). The first Hextile tile sets only a
    // background (flag 2). The second sets background, foreground and subrectangles (2 | 4 | 8),
    // with one subrectangle whose byte 0x33 packs x 3 and y 3 and whose 0x00 packs a 1 x 1 size,
    // so it lands on (299, 253).
    return joined({u8({0, 0}), u16(2),
                   header(126, 0, 4, 2, 2), u32(1), pixel(rreBackground), pixel(rreSubrectangle), u16(1), u16(1),
                   u16(2), u16(1),
                   header(280, 250, 20, 10, 5), u8({2}), pixel(firstTileBackground), u8({2 | 4 | 8}),
                   pixel(secondTileBackground), pixel(secondTileForeground), u8({1, 0x33, 0x00})});
}

class Session {
public:
    explicit Session(std::vector<Bytes> pieces) {
        // Later pieces are scripted to follow this many client bytes: 12, 1 and 1, the
        // SetEncodings message, then messages of 20 and 10 bytes.
        const std::size_t handshakeLength = 12 + 1 + 1 + setEncodingsWithoutSettings().size() + 20 + 10;
        std::vector<ScriptedRfbServer::Chunk> script{
            {0, joined({text("RFB 003.008\n"), securityTypes38({1}), securityResult(0),
                        serverInit(width, height, standard32(), "tiles")})}};
        for (Bytes& piece : pieces) script.push_back({handshakeLength, std::move(piece)});
        // true lets the server close once the script is sent, and that close is what ends the loop
        // below.
        rig = std::make_unique<ProtocolRig>(std::move(script), true);
        if (!rig->engine->setupProtocol()) throw std::runtime_error("handshake failed");
        screen = rig->screen->screenstruct();
        // Clearing the flags after setup leaves only the marks the update makes.
        for (std::size_t tile = 0; tile < std::size_t{screen->tilesx} * screen->tilesy; ++tile)
            screen->tilehaschanged[tile] = 0;
        rig->gate.setStepLength(1ms);
        // The update thread's gate opens for good with 1 ms steps, so it never holds the loop
        // back.
        rig->gate.openForGood();
        // This runs on the constructor's thread and returns only when the server closes, so each
        // Session is built with its stream fully handled.
        rig->engine->readFromSocketInBackground();
    }

    std::uint32_t pixelAt(std::uint32_t x, std::uint32_t y) const {
        std::uint32_t value = 0;
        // Pixels here are always 4 bytes; memcpy reads them at any alignment.
        std::memcpy(&value, screen->localmemory + y * screen->bytesperrow + x * 4, 4);
        return value;
    }

    std::vector<int> markedTiles() const {
        std::vector<int> marked;
        for (int tile = 0; tile < screen->tilesx * screen->tilesy; ++tile)
            if (screen->tilehaschanged[tile] != 0) marked.push_back(tile);
        return marked;
    }

    std::string lastMessage() const {
        const auto messages = loggedMessages(log);
        // Empty when nothing was logged, so a missing reason fails the comparison instead of
        // reading past the end.
        return messages.empty() ? std::string() : messages.back();
    }

    // Declared before rig, so the capture exists throughout the rig's life and is destroyed after
    // it.
    platform::LogCapture log;
    std::unique_ptr<ProtocolRig> rig;
    skiffscreen* screen = nullptr;
};

// Whole, and a byte at a time so that every ensure of both decoders waits for the network.
TEST(RREHextileReadLoopTest, BothEncodingsDecodeAndMarkTheirTiles) {
    const Bytes stream = updateWithBothEncodings();
    std::vector<Bytes> byteByByte;
    for (const std::uint8_t byte : stream) byteByByte.push_back({byte});
    // The second run sends one byte per piece, so every ensure first finds too few bytes.
    for (std::vector<Bytes> pieces : {std::vector<Bytes>{stream}, byteByByte}) {
        const std::size_t count = pieces.size();
        Session session(std::move(pieces));
        // Names the failing run: 1, or the stream's length.
        SCOPED_TRACE(count);
        EXPECT_EQ(session.lastMessage(),
                  "Caught QBXConnectionClosedException: VNCProtocol read: server seems to have closed the connection.");
        // Tiles are numbered row by row, three to a row. 0 and 1 are the top row's left two, which
        // RRE covers, and 5 and 8 are the right column's middle and bottom tiles, which Hextile
        // covers.
        EXPECT_EQ(session.markedTiles(), (std::vector<int>{0, 1, 5, 8}));
        // Columns 125 and 130 lie just outside the RRE rectangle's four columns, 126 to 129.
        EXPECT_EQ(session.pixelAt(125, 0), 0u);
        EXPECT_EQ(session.pixelAt(126, 0), rreBackground);
        EXPECT_EQ(session.pixelAt(129, 0), rreBackground);
        EXPECT_EQ(session.pixelAt(126, 1), rreBackground);
        EXPECT_EQ(session.pixelAt(127, 1), rreSubrectangle);
        EXPECT_EQ(session.pixelAt(128, 1), rreSubrectangle);
        EXPECT_EQ(session.pixelAt(130, 1), 0u);
        // The first 16 x 10 tile spans (280, 250) to (295, 259). The 4 x 10 tile begins at column
        // 296.
        EXPECT_EQ(session.pixelAt(280, 250), firstTileBackground);
        EXPECT_EQ(session.pixelAt(295, 259), firstTileBackground);
        EXPECT_EQ(session.pixelAt(296, 250), secondTileBackground);
        EXPECT_EQ(session.pixelAt(299, 253), secondTileForeground);
        EXPECT_EQ(session.pixelAt(299, 259), secondTileBackground);
        // Nothing may be drawn just left of or just above the Hextile rectangle.
        EXPECT_EQ(session.pixelAt(279, 250), 0u);
        EXPECT_EQ(session.pixelAt(280, 249), 0u);
    }
}

}  // namespace
}  // namespace teleskiff
