// The read loop against real servers whose X display the test changes: a root colour reaches
// every pixel of our framebuffer (Xvnc, and x11vnc on Xvfb), an xrandr resize goes through the
// framebuffer's change notifications and the pixels after it decode, the server's clipboard
// reaches the pasteboard, and a pointer event we queue moves the server's pointer.

#include "ChannelImage.h"
#include "ImageComparison.h"
#include "NotificationCenter.h"
#include "ObserverRegistration.h"
#include "ProgramSearch.h"
#include "ProtocolRig.h"
#include "ScratchFolder.h"
#include "ViewerSession.h"
#include "VncPeer.h"
#include "XDisplayClients.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace teleskiff {
namespace {

using namespace std::chrono_literals;

constexpr auto patience = 10s;

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

using Server = VncPeer::Kind;

// A framebuffer pixel lies in the host's byte order, as the handshake asked.
std::uint32_t pixelAt(const std::uint8_t* bytes, std::size_t size) {
    if (size == 2) {
        std::uint16_t pixel = 0;
        std::memcpy(&pixel, bytes, sizeof pixel);
        return pixel;
    }
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, bytes, sizeof pixel);
    return pixel;
}

class ReadLoopDisplayPeerTest : public testing::Test {
protected:
    void startServer(Server server) {
        if (const auto missing = VncPeer::missingProgram(server)) GTEST_SKIP() << *missing << " is not installed";
        ProtocolRig::useTestPreferences();
        peer_ = std::make_unique<VncPeer>(server, scratch_.path(), "320x240");
        display_ = &peer_->display();
    }

    void connect(const char* colourDepth = "32 bit") {
        viewer_ = std::make_unique<ViewerSession>(peer_->port(), colourDepth);
    }

    void expectFramebufferShowsScreen() {
        std::string difference;
        EXPECT_TRUE(eventually([&] {
            const ImageComparison comparison(viewer_->framebuffer(), display_->grab(), 0);
            difference = comparison.description();
            return comparison.matches();
        })) << difference;
    }

    // Pixels of our framebuffer whose colour bits are not `value`'s.
    std::size_t pixelsOtherThan(std::uint32_t value) {
        skiffscreen* record = viewer_->screen().screenstruct();
        const std::uint32_t colourBits = viewer_->pixelFormat().channelMask();
        std::lock_guard geometry(record->screenlock);
        std::lock_guard tiles(record->tilelock);
        std::size_t others = 0;
        for (std::size_t y = 0; y < record->height; ++y) {
            const std::uint8_t* row = record->localmemory + y * record->bytesperrow;
            for (std::size_t x = 0; x < record->width; ++x) {
                others += (pixelAt(row + x * record->bytesperpixel, record->bytesperpixel) & colourBits) != value;
            }
        }
        return others;
    }

    // An eight-bit colour as a pixel of the negotiated format; the server rounds to nearest.
    std::uint32_t pixelOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
        const pixelformat& format = viewer_->pixelFormat();
        const auto channel = [](unsigned value, unsigned maximum, unsigned shift) {
            return ((value * maximum + 127) / 255) << shift;
        };
        return channel(red, format.redMaximum(), format.redshift) |
               channel(green, format.greenMaximum(), format.greenshift) |
               channel(blue, format.blueMaximum(), format.blueshift);
    }

    platform::testpeers::ScratchFolder scratch_;
    std::unique_ptr<VncPeer> peer_;
    XDisplayClients* display_ = nullptr;
    std::unique_ptr<ViewerSession> viewer_;
};

struct RootColourCase {
    const char* name;
    Server server;
    const char* colourDepth;
};

void PrintTo(const RootColourCase& value, std::ostream* stream) { *stream << value.name; }

class RootColourPeerTest : public ReadLoopDisplayPeerTest, public testing::WithParamInterface<RootColourCase> {};

TEST_P(RootColourPeerTest, RootColourReachesEveryPixel) {
    startServer(GetParam().server);
    if (IsSkipped()) return;
    connect(GetParam().colourDepth);
    display_->run({"xsetroot", "-solid", "#336699"});
    const std::uint32_t expected = pixelOf(0x33, 0x66, 0x99);
    std::size_t others = 0;
    EXPECT_TRUE(eventually([&] { return (others = pixelsOtherThan(expected)) == 0; }))
        << others << " pixels differ from " << std::hex << expected;
}

INSTANTIATE_TEST_SUITE_P(Servers, RootColourPeerTest,
                         testing::Values(RootColourCase{"Xvnc32Bit", Server::xvnc, "32 bit"},
                                         RootColourCase{"Xvnc16Bit", Server::xvnc, "16 bit"},
                                         RootColourCase{"X11vnc32Bit", Server::x11vnc, "32 bit"},
                                         RootColourCase{"X11vnc16Bit", Server::x11vnc, "16 bit"}),
                         [](const testing::TestParamInfo<RootColourCase>& info) { return info.param.name; });

// Records the framebuffer's change notifications in order.
class ScreenChangeRecorder {
public:
    explicit ScreenChangeRecorder(const SkiffScreen& screen)
        : will_(platform::NotificationCenter::defaultCenter(), QBXScreenWillChangeNotification, &screen,
                [this](const platform::Notification& note) { record(note.name); }),
          did_(platform::NotificationCenter::defaultCenter(), QBXScreenDidChangeNotification, &screen,
               [this](const platform::Notification& note) { record(note.name); }) {}

    std::vector<std::string> names() const {
        std::lock_guard guard(lock_);
        return names_;
    }

private:
    void record(const std::string& name) {
        std::lock_guard guard(lock_);
        names_.push_back(name);
    }

    mutable std::mutex lock_;
    std::vector<std::string> names_;
    platform::ObserverRegistration will_;
    platform::ObserverRegistration did_;
};

TEST_F(ReadLoopDisplayPeerTest, XrandrResizesTheFramebufferAndLaterPixelsDecode) {
    if (!platform::testpeers::findProgram("xrandr")) GTEST_SKIP() << "xrandr is not installed";
    startServer(Server::xvnc);
    if (IsSkipped()) return;
    display_->run({"xsetroot", "-solid", "#336699"});
    connect();
    // Xvnc drops a client that a resize finds without the desktop-size encoding, which it
    // takes from our SetEncodings only when it handles our first update request.
    expectFramebufferShowsScreen();
    ScreenChangeRecorder changes(viewer_->screen());

    display_->run({"xrandr", "-s", "640x480"});

    EXPECT_TRUE(eventually([&] { return viewer_->screen().width() == 640 && viewer_->screen().height() == 480; }))
        << viewer_->screen().description();
    display_->run({"xsetroot", "-solid", "#c08040"});
    expectFramebufferShowsScreen();
    // Xvnc may report the new size more than once (xrandr changes the screen and then the
    // output); each report is one Will/Did pair.
    const std::vector<std::string> names = changes.names();
    ASSERT_GE(names.size(), 2u);
    ASSERT_EQ(names.size() % 2, 0u);
    for (std::size_t index = 0; index < names.size(); index += 2) {
        EXPECT_EQ(names[index], QBXScreenWillChangeNotification);
        EXPECT_EQ(names[index + 1], QBXScreenDidChangeNotification);
    }
}

struct ClipboardCase {
    const char* name;
    const char* selection;
};

void PrintTo(const ClipboardCase& value, std::ostream* stream) { *stream << value.name; }

class ServerClipboardPeerTest : public ReadLoopDisplayPeerTest, public testing::WithParamInterface<ClipboardCase> {};

// Xvnc offers a selection's text to clients without the extended clipboard as soon as an X
// client takes the selection; the text travels in ISO Latin-1.
TEST_P(ServerClipboardPeerTest, SelectionReachesThePasteboard) {
    if (!platform::testpeers::findProgram("xclip")) GTEST_SKIP() << "xclip is not installed";
    startServer(Server::xvnc);
    if (IsSkipped()) return;
    connect();
    const std::string text = "Grüße aus Teleskiff, 1½ Zeilen";
    const std::filesystem::path file = scratch_.path() / "selection.txt";
    std::ofstream(file) << text;

    display_->start({"xclip", "-quiet", "-selection", GetParam().selection, "-i", file.string()});

    EXPECT_TRUE(eventually([&] {
        const std::vector<std::string> texts = viewer_->application().pasteboardTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }));
}

INSTANTIATE_TEST_SUITE_P(Selections, ServerClipboardPeerTest,
                         testing::Values(ClipboardCase{"Clipboard", "clipboard"}, ClipboardCase{"Primary", "primary"}),
                         [](const testing::TestParamInfo<ClipboardCase>& info) { return info.param.name; });

TEST_F(ReadLoopDisplayPeerTest, QueuedPointerEventMovesTheServersPointer) {
    if (!platform::testpeers::findProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    startServer(Server::xvnc);
    if (IsSkipped()) return;
    connect();

    viewer_->send({5, 0, 0, 123, 0, 45});  // PointerEvent: no buttons, x 123, y 45

    std::string location;
    EXPECT_TRUE(eventually([&] {
        location = display_->run({"xdotool", "getmouselocation"});
        return location.starts_with("x:123 y:45 ");
    })) << location;
}

}  // namespace
}  // namespace teleskiff
