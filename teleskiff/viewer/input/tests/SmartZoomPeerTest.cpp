// Smart zoom end to end against Xvnc, before the connection controller exists: the engine
// connected as the viewer runs it, the renderer zooming into its framebuffer in a window on the
// test's own X server, and a real mouse manager on the engine's write queue. Xvnc's screen
// shows each pixel's position as its colour, so what the window shows under the local pointer
// names the pixel the remote pointer must land on.

#include "CountingBeeper.h"
#include "EventLoopWait.h"
#include "FilledPasteboard.h"
#include "InputEvent.h"
#include "MouseEventManager.h"
#include "ProgramSearch.h"
#include "ProtocolRig.h"
#include "ReadLoopEnd.h"
#include "ScratchFolder.h"
#include "SmartZoomFixture.h"
#include "ViewerSession.h"
#include "VncPeer.h"
#include "XwdWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>

namespace teleskiff {
namespace {

using namespace std::chrono_literals;
using platform::InputEvent;

class SmartZoomPeerTest : public SmartZoomFixture {
protected:
    void SetUp() override {
        SmartZoomFixture::SetUp();
        if (const auto missing = VncPeer::missingProgram(VncPeer::Kind::xvnc))
            GTEST_SKIP() << *missing << " is not installed";
        for (const char* program : {"xwud", "xdotool"})
            if (!platform::testpeers::findProgram(program)) GTEST_SKIP() << program << " is not installed";
        ProtocolRig::useTestPreferences();
        peer_ = std::make_unique<VncPeer>(VncPeer::Kind::xvnc, scratch_.path(),
                                          std::to_string(framebufferWidth) + "x" + std::to_string(framebufferHeight));
    }

    // The read loop ends before the renderer stops observing the framebuffer.
    void TearDown() override {
        manager_.reset();
        if (session_) {
            EXPECT_TRUE(endReadLoopServingTheMainThread(*session_));
        }
        session_.reset();
        SmartZoomFixture::TearDown();
    }

    void showPositions() {
        const std::filesystem::path picture = scratch_.path() / "positions.xwd";
        XwdWriter::write(picture, ScreenLayout::positionPicture(framebufferWidth, framebufferHeight),
                         "skiffpositions");
        peer_->display().start({"xwud", "-noclick", "-in", picture.string(), "-geometry", "+0+0"});
        ASSERT_TRUE(peer_->display().waitForViewableWindow("xwud: skiffpositions", 10s));
    }

    // Where Xvnc's pointer is, once it is at `expected`; else where it was last seen.
    PixelPosition remotePointerOnceAt(const PixelPosition& expected) {
        static const std::regex place(R"(x:(\d+) y:(\d+) )");
        PixelPosition seen{-1, -1};
        platform::spinEventLoopUntil([&] {
            const std::string location = peer_->display().run({"xdotool", "getmouselocation"});
            std::smatch match;
            if (std::regex_search(location, match, place)) seen = {std::stoi(match[1]), std::stoi(match[2])};
            return seen == expected;
        });
        return seen;
    }

    platform::testpeers::ScratchFolder scratch_;
    std::unique_ptr<VncPeer> peer_;
    std::unique_ptr<ViewerSession> session_;
    CountingBeeper beeper_;
    FilledPasteboard pasteboard_;
    std::unique_ptr<MouseEventManager> manager_;
};

TEST_F(SmartZoomPeerTest, TheRemotePointerLandsOnThePixelUnderTheLocalPointer) {
    // Connected first, while Xvnc has nothing else to do: the picture follows as an update.
    session_ = std::make_unique<ViewerSession>(peer_->port(), "32 bit");
    ASSERT_TRUE(startShowingConnection(session_->screenObject()));
    showPositions();
    manager_ = std::make_unique<MouseEventManager>(session_->screenObject(), session_->connection(),
                                                   view_->openGLContext(), session_->serverType());
    manager_->setBeeper(beeper_);
    manager_->setPasteboard(pasteboard_);
    focus();
    pointAt(640, 280);
    ChannelImage shown;
    ASSERT_TRUE(platform::spinEventLoopUntil([&] {
        shown = frame();
        return innerRectangleMismatch(shown).empty();
    })) << innerRectangleMismatch(shown);

    const RectangleValue zoom = *announcedZoom();
    for (const auto& [x, y] : {std::pair{zoom.x + 10, zoom.y + 20}, std::pair{zoom.x + 300, zoom.y + 200}}) {
        InputEvent move;
        move.type = InputEvent::Type::mouseMoved;
        move.locationX = x + 0.5f;
        move.locationY = windowHeight - y - 0.5f;
        manager_->mouseMoved(move);
        const PixelPosition underThePointer =
            ScreenLayout::positionShownBy(shown.at(static_cast<std::size_t>(x), static_cast<std::size_t>(y)));
        EXPECT_EQ(remotePointerOnceAt(underThePointer), underThePointer) << "at window point " << x << ", " << y;
    }
}

}  // namespace
}  // namespace teleskiff
