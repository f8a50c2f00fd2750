// Tight rectangles through the real read loop after a scripted handshake: the dispatch reaches
// the decoder, the loop marks the tiles of every Tight rectangle (one whose filter is not
// decoded included) and goes on with the bytes after each.

#include "LogCapture.h"
#include "LoggedMessages.h"
#include "ProtocolRig.h"
#include "RfbBytes.h"
#include "TightRectangleWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace teleskiff {
namespace {

using namespace rfbbytes;
using namespace std::chrono_literals;
using testing::TightRectangleWriter;

constexpr std::uint16_t width = 300;  // 3 x 3 tiles
constexpr std::uint16_t height = 260;

// Covers the version (12), the security type (1), ClientInit (1), SetEncodings, SetPixelFormat
// (20) and the first update request (10). The update script starts after these bytes.
std::size_t handshakeLength() {
    return 12 + 1 + 1 + setEncodingsWithoutSettings().size() + 20 + 10;
}

std::uint32_t pixelAt(const skiffscreen& screen, std::uint32_t x, std::uint32_t y) {
    std::uint32_t value = 0;
    // Four bytes per pixel, with rows bytesperrow apart.
    std::memcpy(&value, screen.localmemory + y * screen.bytesperrow + x * 4, 4);
    return value;
}

std::vector<int> markedTiles(const skiffscreen& screen) {
    std::vector<int> marked;
    for (int tile = 0; tile < screen.tilesx * screen.tilesy; ++tile)
        if (screen.tilehaschanged[tile] != 0) marked.push_back(tile);
    return marked;
}

TEST(TightReadLoopTest, DispatchesTightRectanglesAndMarksTheirTiles) {
    TightRectangleWriter writer;
    Bytes copied;
    // 24 bytes are six 4-byte pixels for the 3x2 copy rectangle. The values index * 5 + 1 keep
    // every byte distinct.
    for (std::uint8_t index = 0; index < 6 * 4; ++index) copied.push_back(static_cast<std::uint8_t>(index * 5 + 1));
    // Three rectangles follow: a fill, one with an explicit filter (0x40) of id 3, and a basic
    // copy. The 16-byte filter data and the 24 copied bytes are deflated one after the other on
    // stream 0. The decoder's stream therefore has to carry on across the skipped rectangle.
    const Bytes updateBytes = joined({
        u8({0, 0}),
        u16(3),
        TightRectangleWriter::header(0, 0, 10, 10),
        u8({0x80, 1, 2, 3, 4}),
        TightRectangleWriter::header(200, 200, 4, 1),
        u8({0x40, 0x03}),
        writer.filterData(Bytes(16, 9), 0),
        TightRectangleWriter::header(10, 140, 3, 2),
        u8({0x00}),
        writer.filterData(copied, 0),
    });
    platform::LogCapture log;
    ProtocolRig rig({{0, joined({text("RFB 003.008\n"), securityTypes38({1}), securityResult(0),
                                 serverInit(width, height, standard32(), "tight")})},
                     {handshakeLength(), updateBytes}},
                    true);
    ASSERT_TRUE(rig.engine->setupProtocol());
    skiffscreen& screen = *rig.screen->screenstruct();
    // Clears the marks left by setup, so only this update's rectangles are counted.
    for (int tile = 0; tile < screen.tilesx * screen.tilesy; ++tile) screen.tilehaschanged[tile] = 0;
    rig.gate.setStepLength(1ms);
    // With the gate open, the loop runs until the script is exhausted and the scripted server
    // closes the connection.
    rig.gate.openForGood();
    rig.engine->readFromSocketInBackground();

    const auto messages = loggedMessages(log);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(),
              "Caught QBXConnectionClosedException: VNCProtocol read: server seems to have closed the connection.");
    EXPECT_TRUE(wasLogged(log, "Not coded yet 3"));
    // The fill lands in tile 0, the copy at 10,140 in tile 3, and the undecoded rectangle at
    // 200,200 in tile 4.
    EXPECT_EQ(markedTiles(screen), (std::vector<int>{0, 3, 4}));
    EXPECT_EQ(pixelAt(screen, 0, 0), 0x04030201u);
    EXPECT_EQ(pixelAt(screen, 9, 9), 0x04030201u);
    // The pixel just past the 10x10 fill stays 0, and so does the undecoded rectangle's first
    // pixel.
    EXPECT_EQ(pixelAt(screen, 10, 10), 0u);
    EXPECT_EQ(pixelAt(screen, 200, 200), 0u);
    std::uint32_t first = 0, last = 0;
    std::memcpy(&first, copied.data(), 4);
    std::memcpy(&last, copied.data() + 20, 4);
    EXPECT_EQ(pixelAt(screen, 10, 140), first);
    // The last pixel of the 3x2 copy, at 12,141, takes bytes 20 to 23.
    EXPECT_EQ(pixelAt(screen, 12, 141), last);
}

}  // namespace
}  // namespace teleskiff
