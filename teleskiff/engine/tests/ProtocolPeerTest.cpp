// The handshake against real servers: Xvnc speaking 3.8 and 3.3, x11vnc speaking 3.3 on an Xvfb
// display. The test reads the first full update itself, as the read loop would, to see that the
// server sends pixels in the size the client asked for.

#include "ClientSocketIO.h"
#include "NetworkConnection.h"
#include "PeerProcess.h"
#include "ProgramSearch.h"
#include "ProtocolRig.h"
#include "Readiness.h"
#include "LoopbackPorts.h"
#include "RfbBytes.h"
#include "ScratchFolder.h"
#include "TestPreferences.h"
#include "XvfbServer.h"
#include "XvncServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using namespace std::chrono_literals;
using platform::plist::Dictionary;

// Bounds both the read of one whole update and the wait for x11vnc's port to open.
constexpr auto patience = 10s;

// Reads exactly `size` bytes unless the deadline passes first.
bool readWithin(client* record, void* buffer, std::size_t size, std::chrono::steady_clock::time_point deadline) {
    // The read loops because one readFromClient call may return fewer bytes than asked for. The
    // time left is worked out again on each turn, so the whole read shares one deadline. On false
    // the buffer may be partly filled.
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::size_t have = 0;
    while (have < size) {
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        // A wait result of zero or less, or no time left, ends the read as failed.
        if (left.count() <= 0 || waitForClientData(record, 0, static_cast<long>(left.count())) <= 0) return false;
        const std::int32_t got = readFromClient(record, bytes + have, static_cast<std::int32_t>(size - have));
        // Zero or a negative count means the stream ended or the read failed.
        if (got <= 0) return false;
        have += static_cast<std::size_t>(got);
    }
    return true;
}

// Folds the bytes most significant first, so {0x01, 0x02} gives 0x0102 = 258; count must be at
// most 4.
std::uint32_t bigEndian(const std::uint8_t* bytes, int count) {
    std::uint32_t value = 0;
    for (int index = 0; index < count; ++index) value = value << 8 | bytes[index];
    return value;
}

// One FramebufferUpdate of Raw rectangles, read to its end: the pixels it covered.
struct RawUpdate {
    // When the update is not complete, problem says why and pixels counts the rectangles read
    // before the failure.
    bool complete = false;
    std::uint64_t pixels = 0;
    std::string problem;
};

// The 4-byte header holds the message type in byte 0 (0 for an update) and the rectangle count in
// bytes 2 and 3. Each 12-byte rectangle header has width at offset 4, height at 6 and a signed
// encoding at 8.
RawUpdate readRawUpdate(client* record, std::uint8_t bytesPerPixel) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    RawUpdate update;
    std::uint8_t header[4];
    if (!readWithin(record, header, sizeof header, deadline)) return {false, 0, "no update header"};
    if (header[0] != 0) return {false, 0, "message type " + std::to_string(header[0])};
    const std::uint32_t rectangles = bigEndian(header + 2, 2);
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t index = 0; index < rectangles; ++index) {
        std::uint8_t rectangle[12];
        if (!readWithin(record, rectangle, sizeof rectangle, deadline))
            return {false, update.pixels, "short rectangle"};
        const std::uint32_t width = bigEndian(rectangle + 4, 2);
        const std::uint32_t height = bigEndian(rectangle + 6, 2);
        const auto encoding = static_cast<std::int32_t>(bigEndian(rectangle + 8, 4));
        // The loop stops here even if the header's count is larger, and the update still counts as
        // complete.
        if (encoding == -224) break;  // last rectangle
        // Xvnc takes the number the client sends for "Pixelformat Change" for QEMU's extended
        // key events and confirms it with an empty rectangle of that number.
        if (encoding == -258 && width == 0 && height == 0) continue;
        if (encoding != 0) return {false, update.pixels, "encoding " + std::to_string(encoding)};
        // One buffer is reused for every rectangle. The pixel bytes are read only to reach the
        // next header, and then dropped. Width is widened before multiplying, so 640 × 480 × 4 =
        // 1,228,800 bytes.
        pixels.resize(std::size_t{width} * height * bytesPerPixel);
        if (!readWithin(record, pixels.data(), pixels.size(), deadline)) return {false, update.pixels, "short pixels"};
        // Counts area, so an update of rectangles that tile the screen once sums to width ×
        // height.
        update.pixels += std::uint64_t{width} * height;
    }
    update.complete = true;
    return update;
}

class ProtocolPeerTest : public testing::Test {
protected:
    // The test preferences are registered before any handshake, so the colour depth index given in
    // handshakeWith refers to the rig's list.
    void SetUp() override { ProtocolRig::useTestPreferences(); }

    // The order matters: the disconnect lets the update thread end, the wait joins it, and only
    // then is the engine destroyed. Tests that skip before any handshake have no engine and skip
    // all three steps.
    void TearDown() override {
        if (engine_) {
            connection_->disconnect();
            engine_->waitForUpdateThreadEnd();
            engine_.reset();
        }
    }

    // Connects to the loopback address with the host settings named "None". The engine's settings
    // carry the colour depth as its index in the rig's list, and setupProtocol runs the whole
    // handshake.
    void handshakeWith(std::uint16_t port, const char* colourDepth = "32 bit") {
        connection_ = NetworkConnection::withHosts({"127.0.0.1"}, port);
        ASSERT_TRUE(connection_->connectWithSettings(TestPreferences::hostSettings("None")));
        auto settings = std::make_shared<Dictionary>(
            Dictionary{{"hostname", "peer"}, {"colordepthindex", ProtocolRig::colourDepthIndex(colourDepth)}});
        engine_ = VNCProtocol::create(screen_, connection_, settings, application_);
        ASSERT_NE(engine_, nullptr);
        ASSERT_TRUE(engine_->setupProtocol());
    }

    // The first update answers the handshake's full request; the second answers one that the
    // update thread takes from the write queue.
    void expectFullUpdates(std::uint16_t width, std::uint16_t height, std::uint8_t bytesPerPixel) {
        // Updates are read straight from the client record, as the read loop would.
        client* record = connection_->clientstruct();
        const RawUpdate first = readRawUpdate(record, bytesPerPixel);
        ASSERT_TRUE(first.complete) << first.problem;
        // The first update must cover the whole screen, e.g. 640 × 480 = 307,200 pixels.
        EXPECT_EQ(first.pixels, std::uint64_t{width} * height);

        // A non-incremental request asks for the full screen again, so the second update is also
        // checked against width × height.
        connection_->writeQueue()->push(rfbbytes::updateRequest(false, width, height));
        const RawUpdate second = readRawUpdate(record, bytesPerPixel);
        ASSERT_TRUE(second.complete) << second.problem;
        EXPECT_EQ(second.pixels, std::uint64_t{width} * height);
    }

    // The scratch folder holds the servers' log files.
    platform::testpeers::ScratchFolder scratch_;
    ScriptedApplication application_;
    std::shared_ptr<SkiffScreen> screen_ = std::make_shared<SkiffScreen>();
    std::shared_ptr<NetworkConnection> connection_;
    std::unique_ptr<VNCProtocol> engine_;
};

class XvncProtocolTest : public ProtocolPeerTest {
protected:
    // The fixed arguments give every Xvnc test a 640x480 screen of depth 24. The server's log goes
    // into the scratch folder.
    void startXvnc(std::vector<std::string> extraArguments) {
        if (!platform::testpeers::findProgram("Xvnc"))
            GTEST_SKIP() << "Xvnc (tigervnc-standalone-server) is not installed";
        extraArguments.insert(extraArguments.end(), {"-geometry", "640x480", "-depth", "24", "-desktop", "peer-none"});
        xvnc_ = std::make_unique<platform::testpeers::XvncServer>(scratch_.path() / "xvnc.log", extraArguments);
    }

    std::unique_ptr<platform::testpeers::XvncServer> xvnc_;
};

TEST_F(XvncProtocolTest, Version38With32BitPixels) {
    startXvnc({});
    handshakeWith(xvnc_->port());
    EXPECT_EQ(engine_->serverType(), "Generic");
    EXPECT_EQ(screen_->description(), "640x480@32 bit");
    expectFullUpdates(640, 480, 4);
}

// "16 bit" asks the server for 2-byte pixels, so each full update carries 640 × 480 × 2 bytes of
// pixel data.
TEST_F(XvncProtocolTest, Version38With16BitPixels) {
    startXvnc({});
    handshakeWith(xvnc_->port(), "16 bit");
    EXPECT_EQ(screen_->description(), "640x480@16 bit");
    expectFullUpdates(640, 480, 2);
}

// -Protocol3.3 limits the server to version 3.3, which the record shows as effectiveversion 33.
TEST_F(XvncProtocolTest, Version33) {
    startXvnc({"-Protocol3.3"});
    handshakeWith(xvnc_->port());
    EXPECT_EQ(engine_->serverType(), "Generic");
    EXPECT_EQ(engine_->protocolRecord().effectiveversion, 33);
    EXPECT_EQ(screen_->description(), "640x480@32 bit");
    expectFullUpdates(640, 480, 4);
}

// x11vnc serves an Xvfb screen of 800x600 at depth 24 on a free loopback port, speaking 3.3 only.
TEST_F(ProtocolPeerTest, X11vncVersion33OnXvfb) {
    if (!platform::testpeers::findProgram("x11vnc") || !platform::testpeers::findProgram("Xvfb"))
        GTEST_SKIP() << "x11vnc or Xvfb is not installed";
    platform::testpeers::XvfbServer xvfb(scratch_.path() / "xvfb.log", {"-screen", "0", "800x600x24"});
    const std::uint16_t port = platform::testpeers::freeLoopbackPort();
    platform::testpeers::PeerProcess x11vnc(
        {.arguments = {"x11vnc", "-display", xvfb.displayName(), "-rfbport", std::to_string(port), "-localhost",
                       "-nopw", "-forever", "-shared", "-rfbversion", "3.3"},
         .logFile = scratch_.path() / "x11vnc.log"});
    // The handshake starts only once the port accepts connections; on a timeout x11vnc's log is
    // shown.
    ASSERT_TRUE(platform::testpeers::waitForPort(port, patience)) << x11vnc.logText();

    handshakeWith(port);

    EXPECT_EQ(engine_->serverType(), "Generic");
    EXPECT_EQ(screen_->description(), "800x600@32 bit");
    EXPECT_EQ(engine_->protocolRecord().effectiveversion, 33);
    expectFullUpdates(800, 600, 4);
}

}  // namespace
}  // namespace teleskiff
