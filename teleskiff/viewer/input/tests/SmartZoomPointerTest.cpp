// The round trip of smart zoom: the renderer's announcements reach a real MouseEventManager on
// the same context, and a click at a window point queues the pixel the window shows there.

#include "CountingBeeper.h"
#include "EventLoopWait.h"
#include "FilledPasteboard.h"
#include "InputEvent.h"
#include "MouseEventManager.h"
#include "NetworkConnection.h"
#include "QueuedMessages.h"
#include "SmartZoomFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace teleskiff {

namespace {

using platform::InputEvent;

class SmartZoomPointerTest : public SmartZoomFixture {
protected:
    void TearDown() override {
        manager_.reset();
        SmartZoomFixture::TearDown();
    }

    // The manager of a connection that is not open: its messages stay on the write queue.
    void makeManager() {
        manager_ = std::make_unique<MouseEventManager>(screen_, *connection_, view_->openGLContext(), "Generic");
        manager_->setBeeper(beeper_);
        manager_->setPasteboard(pasteboard_);
    }

    // A left click at a window point (origin top left) and the position of the press it queued.
    PixelPosition clickAt(float x, float y) {
        InputEvent press;
        press.type = InputEvent::Type::leftMouseDown;
        press.locationX = x + 0.5f;
        press.locationY = windowHeight - y - 0.5f;
        InputEvent release = press;
        release.type = InputEvent::Type::leftMouseUp;
        manager_->mouseDown(press);
        manager_->mouseUp(release);
        const std::vector<Message> messages = takeQueuedMessages(*connection_->writeQueue());
        if (messages.size() != 2 || messages[0].size() != 6 || messages[0][1] != 1) return {-1, -1};
        return {messages[0][2] << 8 | messages[0][3], messages[0][4] << 8 | messages[0][5]};
    }

    std::unique_ptr<NetworkConnection> connection_ = NetworkConnection::withHosts({"127.0.0.1"}, 5900);
    CountingBeeper beeper_;
    FilledPasteboard pasteboard_;
    std::unique_ptr<MouseEventManager> manager_;
};

// The inner rectangle's corners and middle, with and without panning.
TEST_F(SmartZoomPointerTest, AClickInTheInnerRectangleSendsThePixelShownUnderIt) {
    ASSERT_TRUE(startShowing(ScreenLayout::rgb32));
    ScreenLayout::rgb32.paintPositions(*screen_);
    makeManager();
    for (const bool panning : {false, true}) {
        SCOPED_TRACE(panning ? "panning" : "centred");
        setPreference("smartzoommousepanning", panning);
        focus();
        pointAt(640, 280);
        ASSERT_TRUE(announcedZoom());
        ChannelImage shown;
        ASSERT_TRUE(platform::spinEventLoopUntil([&] {
            shown = frame();
            return innerRectangleMismatch(shown).empty();
        })) << innerRectangleMismatch(shown);
        const RectangleValue zoom = *announcedZoom();
        const SmartZoom::Rectangle& inner = renderer_->smartZoom().zoomrectangle();
        for (const auto& [x, y] : {std::pair{zoom.x, zoom.y},
                                   std::pair{zoom.x + inner.width - 1, zoom.y + inner.height - 1},
                                   std::pair{zoom.x + 250, zoom.y + 120}}) {
            const PixelPosition underThePointer =
                ScreenLayout::positionShownBy(shown.at(static_cast<std::size_t>(x), static_cast<std::size_t>(y)));
            EXPECT_EQ(clickAt(x, y), underThePointer) << "at window point " << x << ", " << y;
        }
        resignFocus();
    }
}

// Without a zoom the manager maps by the scale again.
TEST_F(SmartZoomPointerTest, AfterTheZoomEndsClicksMapByTheWindowsScale) {
    ASSERT_TRUE(startShowing(ScreenLayout::rgb32));
    makeManager();
    focus();
    pointAt(640, 280);
    ASSERT_TRUE(announcedZoom());
    resignFocus();
    ASSERT_FALSE(announcedZoom());
    EXPECT_EQ(clickAt(500, 375), (PixelPosition{800, 600}));
}

}  // namespace
}  // namespace teleskiff
