// Full screen as a user switches to it and back: Super+F typed on the test's own X display
// (XTest), the screen read back from its root window against Xvnc's, the pointer's moves as
// Xvnc's own pointer shows them, and the native windows of the connection window.

#include "ChannelImage.h"
#include "ConnectionController.h"
#include "ConnectionPeerFixture.h"
#include "ConnectionTestSupport.h"
#include "ImageComparison.h"
#include "NativeWindowTree.h"
#include "PreferenceKeys.h"
#include "ProgramSearch.h"
#include "SkiffOpenGLView.h"
#include "SkiffWindow.h"
#include "XDisplayClients.h"
#include "XTestInput.h"
#include "XvncServer.h"
#include "XwdWriter.h"

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using namespace std::chrono_literals;

// A quarter of the test display's 1920 x 1080 each way: the full-screen form stretches every
// server pixel over a square of four by four.
constexpr int serverWidth = 480;
constexpr int serverHeight = 270;
constexpr int blockSide = 30;

// Blocks of colours of their own, none of them white: a picture that is missing, shifted or
// covered shows as soon as one block is wrong.
ChannelImage blockPicture() {
    ChannelImage image;
    image.width = serverWidth;
    image.height = serverHeight;
    image.maxima = {255, 255, 255};
    for (int y = 0; y < serverHeight; ++y) {
        for (int x = 0; x < serverWidth; ++x) {
            const int column = x / blockSide;
            const int row = y / blockSide;
            image.pixels.push_back({static_cast<std::uint16_t>(30 + 13 * column),
                                    static_cast<std::uint16_t>(40 + 21 * row),
                                    static_cast<std::uint16_t>(200 - 7 * column - 9 * row)});
        }
    }
    return image;
}

bool neighboursAgree(const ChannelImage& image, std::size_t x, std::size_t y) {
    for (std::size_t ny = y == 0 ? 0 : y - 1; ny <= std::min(y + 1, image.height - 1); ++ny)
        for (std::size_t nx = x == 0 ? 0 : x - 1; nx <= std::min(x + 1, image.width - 1); ++nx)
            if (image.at(nx, ny) != image.at(x, y)) return false;
    return true;
}

// The window's picture brought back to the server's size: each server pixel read at the centre
// of the part of the window it covers. A stretched picture is smoothed, which mixes neighbours
// where they differ: there the server's own pixel stands in, so that the blocks' insides are
// what is compared. At one window pixel per server pixel every pixel is compared.
ChannelImage atServerPixels(const ChannelImage& shown, const ChannelImage& server) {
    if (shown.width == server.width && shown.height == server.height) return shown;
    ChannelImage sampled;
    sampled.width = server.width;
    sampled.height = server.height;
    sampled.maxima = shown.maxima;
    for (std::size_t y = 0; y < server.height; ++y) {
        for (std::size_t x = 0; x < server.width; ++x) {
            const auto windowX = static_cast<std::size_t>((x + 0.5) * shown.width / server.width);
            const auto windowY = static_cast<std::size_t>((y + 0.5) * shown.height / server.height);
            sampled.pixels.push_back(neighboursAgree(server, x, y) ? shown.at(windowX, windowY) : server.at(x, y));
        }
    }
    return sampled;
}

// Pictures of many colours would go as JPEG: the comparisons are exact.
platform::plist::Array losslessOnly() {
    return {platform::plist::Dictionary{{PreferenceKeys::encodingName, "zrle"}, {PreferenceKeys::encodingUse, 1}}};
}

std::optional<QPoint> pointerIn(const std::string& xdotoolLocation) {
    static const std::regex location(R"(x:(-?\d+) y:(-?\d+))");
    std::smatch match;
    if (!std::regex_search(xdotoolLocation, match, location)) return std::nullopt;
    return QPoint(std::stoi(match[1]), std::stoi(match[2]));
}

class ConnectionFullScreenPeerTest : public ConnectionPeerFixture {
protected:
    void SetUp() override {
        ConnectionPeerFixture::SetUp();
        if (IsSkipped()) return;
        for (const char* program : {"xdotool", "xwd", "xwud"})
            if (!platform::testpeers::findProgram(program)) GTEST_SKIP() << program << " is not installed";
        const std::string geometry = std::to_string(serverWidth) + "x" + std::to_string(serverHeight);
        xvnc_ = std::make_unique<platform::testpeers::XvncServer>(scratch.path() / "xvnc.log",
                                                                  std::vector<std::string>{"-geometry", geometry});
        remote_ = std::make_unique<XDisplayClients>(xvnc_->displayName(), scratch.path());
        local_ = std::make_unique<XDisplayClients>(std::getenv("DISPLAY"), scratch.path());
        showPicture();
        controller_ =
            start(loopbackHostSettings(hostName(), xvnc_->port(), {{PreferenceKeys::encodingTypes, losslessOnly()}}));
        ASSERT_TRUE(waitUntil([&] { return readLoopRuns(controller_) && isInForm(SkiffWindow::Form::windowed); }))
            << xvnc_->process().logText();
    }

    void showPicture() {
        const std::filesystem::path picture = scratch.path() / "blocks.xwd";
        XwdWriter::write(picture, blockPicture(), "blocks");
        remote_->start({"xwud", "-noclick", "-in", picture.string(), "-geometry", "+0+0"});
        ASSERT_TRUE(remote_->waitForViewableWindow("xwud: blocks", 60s));
    }

    // The window of that form is up, its view has the keyboard and the form's size.
    bool isInForm(SkiffWindow::Form form) {
        const std::shared_ptr<ConnectionController> controller = controller_.lock();
        if (!controller || controller->window() == nullptr || controller->view() == nullptr) return false;
        SkiffWindow& window = *controller->window();
        if (window.isFullScreenWindow() != (form == SkiffWindow::Form::fullScreen) || !window.isVisible()) return false;
        if (!controller->view()->hasFocus()) window.activateWindow();
        const QSize size = form == SkiffWindow::Form::fullScreen ? QGuiApplication::primaryScreen()->geometry().size()
                                                                 : QSize(serverWidth, serverHeight);
        return controller->view()->hasFocus() && controller->view()->size() == size;
    }

    QRect viewOnScreen() const {
        const SkiffOpenGLView& view = *controller_.lock()->view();
        return {view.mapToGlobal(QPoint(0, 0)), view.size()};
    }

    // What the root window shows where the view is, against Xvnc's screen.
    bool rootShowsTheServersScreen(std::string& description) {
        const QRect view = viewOnScreen();
        const ChannelImage shown = local_->grab().region(view.x(), view.y(), view.width(), view.height());
        const ChannelImage server = remote_->grab();
        const ImageComparison comparison(atServerPixels(shown, server), server, 0);
        description = comparison.description();
        return comparison.matches();
    }

    // The pointer moved over the view to `inView` lands on the server pixel under it.
    bool pointerReachesTheServer(QPoint inView) {
        const QRect view = viewOnScreen();
        const QPoint expected(inView.x() * serverWidth / view.width(), inView.y() * serverHeight / view.height());
        input_.movePointer(view.x() + inView.x(), view.y() + inView.y());
        return waitUntil([&] { return pointerIn(remote_->run({"xdotool", "getmouselocation"})) == expected; });
    }

    // Two points, so that a server pointer already at the first cannot pass for a move.
    void expectThePointerToReachTheServer() {
        const QRect view = viewOnScreen();
        // Off the borders between window pixels of one server pixel, whichever way they round.
        for (const QPoint& point : {QPoint(view.width() / 5 + 1, view.height() / 7 + 1),
                                    QPoint(view.width() * 3 / 4 + 1, view.height() * 2 / 3 + 1)})
            EXPECT_TRUE(pointerReachesTheServer(point)) << "to " << point.x() << "," << point.y() << " of the view";
    }

    NativeWindowTree nativeWindows() const {
        return NativeWindowTree(static_cast<unsigned long>(controller_.lock()->window()->winId()));
    }

    void expectNothingBesideTheView() {
        const NativeWindowTree tree = nativeWindows();
        const auto view = static_cast<unsigned long>(controller_.lock()->view()->winId());
        EXPECT_TRUE(tree.strangersOverlapping(view).empty()) << tree.description();
    }

    void typeSuperF() { input_.chord({input_.keyCodeOf("LWIN"), input_.keyCodeOf("AC04")}); }

    std::unique_ptr<platform::testpeers::XvncServer> xvnc_;
    std::unique_ptr<XDisplayClients> remote_;
    std::unique_ptr<XDisplayClients> local_;
    platform::XTestInput input_;
    std::weak_ptr<ConnectionController> controller_;
};

TEST_F(ConnectionFullScreenPeerTest, SuperFShowsTheServerOverTheScreenTakesThePointerAndComesBackAsItWas) {
    std::string description;
    ASSERT_TRUE(waitUntil([&] { return rootShowsTheServersScreen(description); })) << description;
    const NativeWindowTree connected = nativeWindows();

    typeSuperF();
    ASSERT_TRUE(waitUntil([&] { return isInForm(SkiffWindow::Form::fullScreen); }));
    EXPECT_TRUE(waitUntil([&] { return rootShowsTheServersScreen(description); })) << description;
    expectThePointerToReachTheServer();
    expectNothingBesideTheView();

    typeSuperF();
    ASSERT_TRUE(waitUntil([&] { return isInForm(SkiffWindow::Form::windowed); }));
    EXPECT_TRUE(waitUntil([&] { return rootShowsTheServersScreen(description); })) << description;
    expectThePointerToReachTheServer();
    expectNothingBesideTheView();
    const NativeWindowTree back = nativeWindows();
    EXPECT_EQ(back.size(), connected.size()) << "as connected:\n"
                                             << connected.description() << "back:\n"
                                             << back.description();
}

}  // namespace
}  // namespace teleskiff
