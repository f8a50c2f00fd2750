// Smart zoom end to end through the connection controller: Xvnc's screen, larger than the test's
// own X display, shows each pixel's position as its colour; the controller's focused window
// zooms, the real pointer (XTest) moves over it, and Xvnc's pointer must land on the pixel the
// window shows under the local one.

#include "ConnectionController.h"
#include "ConnectionPeerFixture.h"
#include "ConnectionTestSupport.h"
#include "ProgramSearch.h"
#include "ScreenLayout.h"
#include "SkiffOpenGLView.h"
#include "SkiffWindow.h"
#include "XDisplayClients.h"
#include "XTestInput.h"
#include "XvncWithPassword.h"
#include "XwdWriter.h"

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>

namespace teleskiff {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t remoteWidth = 2400;
constexpr std::uint32_t remoteHeight = 1500;

// The frame the view drew last, as its frame buffer holds it, top row first.
ChannelImage lastFrame(SkiffOpenGLView& view) {
    view.makeCurrent();
    QImage image(view.width(), view.height(), QImage::Format_RGBA8888);
    QOpenGLFunctions* gl = view.context()->functions();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, view.defaultFramebufferObject());
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(0, 0, view.width(), view.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    view.doneCurrent();
    return channelsOf(image.mirrored());
}

class SmartZoomEndToEndPeerTest : public ConnectionPeerFixture {
protected:
    void SetUp() override {
        ConnectionPeerFixture::SetUp();
        if (IsSkipped()) return;
        for (const char* program : {"xwud", "xdotool"}) {
            if (!platform::testpeers::findProgram(program)) GTEST_SKIP() << program << " is not installed";
        }
        connectionTestPreferences().setValue("smartzoomenabled", true);
        xvnc_ = std::make_unique<XvncWithPassword>(scratch.path(),
                                                   std::to_string(remoteWidth) + "x" + std::to_string(remoteHeight));
        remote_ = std::make_unique<XDisplayClients>(xvnc_->displayName(), scratch.path());
    }

    void TearDown() override {
        ConnectionPeerFixture::TearDown();
        connectionTestPreferences().removeValue("smartzoomenabled");
    }

    void showPositions() {
        const std::filesystem::path picture = scratch.path() / "positions.xwd";
        XwdWriter::write(picture, ScreenLayout::positionPicture(remoteWidth, remoteHeight), "skiffpositions");
        remote_->start({"xwud", "-noclick", "-in", picture.string(), "-geometry", "+0+0"});
        ASSERT_TRUE(remote_->waitForViewableWindow("xwud: skiffpositions", 60s));
    }

    bool viewHasFocus() {
        const std::shared_ptr<ConnectionController> controller = controller_.lock();
        if (!controller || controller->window() == nullptr || controller->view() == nullptr) return false;
        if (!controller->view()->hasFocus()) controller->window()->activateWindow();
        return controller->view()->hasFocus();
    }

    PixelPosition remotePointer() {
        static const std::regex place(R"(x:(\d+) y:(\d+) )");
        const std::string location = remote_->run({"xdotool", "getmouselocation"});
        std::smatch match;
        if (!std::regex_search(location, match, place)) return {-1, -1};
        return {std::stoi(match[1]), std::stoi(match[2])};
    }

    std::unique_ptr<XvncWithPassword> xvnc_;
    std::unique_ptr<XDisplayClients> remote_;
    std::weak_ptr<ConnectionController> controller_;
};

TEST_F(SmartZoomEndToEndPeerTest, TheRemotePointerLandsOnThePixelUnderTheLocalPointer) {
    showPositions();
    application.answerWithPassword(XvncWithPassword::password);
    // Lossless only: a JPEG rectangle would blur the positions.
    const platform::plist::Array zrleOnly{platform::plist::Dictionary{{"name", "zrle"}, {"use", 1}}};
    controller_ = start(loopbackHostSettings(hostName(), xvnc_->port(), {{"encodingtypes", zrleOnly}}));
    ASSERT_TRUE(waitUntil([&] { return readLoopRuns(controller_) && viewHasFocus(); })) << xvnc_->logText();
    SkiffOpenGLView& view = *controller_.lock()->view();
    ASSERT_LT(view.width(), static_cast<int>(remoteWidth));
    ASSERT_LT(view.height(), static_cast<int>(remoteHeight));

    platform::XTestInput input;
    const QPoint origin = view.mapToGlobal(QPoint(0, 0));
    // Two places on the screen: the inner rectangle follows the pointer from one to the other.
    for (const QPoint& inView :
         {QPoint(view.width() / 2, view.height() / 2), QPoint(view.width() / 3, view.height() / 3 + 60)}) {
        input.movePointer(origin.x() + inView.x(), origin.y() + inView.y());
        PixelPosition shown{-1, -1};
        PixelPosition remote{-2, -2};
        // The window shows the pixel once the zoom has moved and its frame is drawn; the server
        // has the pointer once the PointerEvent went out.
        const bool landed = waitUntil([&] {
            // The view's own frame: a window this large may reach beyond the screen, where the X
            // server has no pixels of it.
            const ChannelImage pixels = lastFrame(view);
            if (pixels.width < static_cast<std::size_t>(inView.x()) + 2) return false;
            const auto x = static_cast<std::size_t>(inView.x());
            const auto y = static_cast<std::size_t>(inView.y());
            shown = ScreenLayout::positionShownBy(pixels.at(x, y));
            // Pixel for pixel, as only the zoom shows the server's screen here.
            const PixelPosition right = ScreenLayout::positionShownBy(pixels.at(x + 1, y));
            const PixelPosition below = ScreenLayout::positionShownBy(pixels.at(x, y + 1));
            if (right != PixelPosition{shown.x + 1, shown.y} || below != PixelPosition{shown.x, shown.y + 1})
                return false;
            remote = remotePointer();
            return remote == shown;
        });
        EXPECT_TRUE(landed) << "window point " << inView.x() << ", " << inView.y() << " shows (" << shown.x << ", "
                            << shown.y << "), the server's pointer is at (" << remote.x << ", " << remote.y << ")";
    }
}

}  // namespace
}  // namespace teleskiff
