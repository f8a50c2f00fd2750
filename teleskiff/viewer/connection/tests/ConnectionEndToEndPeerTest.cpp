// One connection end to end, as a user has it: the controller connects to Xvnc, its window shows
// on the test's own Xvfb, real keys and clicks (XTest, xdotool) go into that window, and xev on
// the Xvnc display tells what reached the server; the window's pixels against the Xvnc screen.
// Last, an Xvnc that asks its own user before it accepts a connection.

#include "ConnectionController.h"
#include "ConnectionPeerFixture.h"
#include "ConnectionTestSupport.h"
#include "ImageComparison.h"
#include "LogCapture.h"
#include "LoggedMessages.h"
#include "PreferenceKeys.h"
#include "ProgramSearch.h"
#include "ServerScreenFill.h"
#include "SkiffOpenGLView.h"
#include "SkiffWindow.h"
#include "XDisplayClients.h"
#include "XTestInput.h"
#include "WindowPixels.h"
#include "XvncAskingItsUser.h"
#include "XvncServer.h"
#include "XvncWithPassword.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using platform::plist::Dictionary;

// Marks xev's start: a key nobody types here.
constexpr const char* probeKey = "F12";

std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// xev's key events in order: "+Name" for a press, "-Name" for a release.
std::vector<std::string> keyEventsIn(const std::string& xevOutput) {
    static const std::regex keyEvent(
        R"((KeyPress|KeyRelease) event[^\n]*\n[^\n]*\n[^\n]*\(keysym 0x[0-9a-f]+, ([^)]+)\))");
    std::vector<std::string> events;
    for (auto match = std::sregex_iterator(xevOutput.begin(), xevOutput.end(), keyEvent);
         match != std::sregex_iterator(); ++match) {
        events.push_back(((*match)[1] == "KeyPress" ? "+" : "-") + (*match)[2].str());
    }
    return events;
}

// Where xev saw the buttons pressed on the root window.
std::vector<QPoint> buttonPressesIn(const std::string& xevOutput) {
    static const std::regex press(R"(ButtonPress event[^\n]*\n[^\n]*root:\((-?\d+),(-?\d+)\))");
    std::vector<QPoint> points;
    for (auto match = std::sregex_iterator(xevOutput.begin(), xevOutput.end(), press); match != std::sregex_iterator();
         ++match) {
        points.emplace_back(std::stoi((*match)[1]), std::stoi((*match)[2]));
    }
    return points;
}

bool appearsInOrder(const std::vector<std::string>& expected, const std::vector<std::string>& events) {
    auto next = events.begin();
    for (const std::string& event : expected) {
        next = std::find(next, events.end(), event);
        if (next == events.end()) return false;
        ++next;
    }
    return true;
}

struct EndToEndCase {
    const char* name;
    int hostTypeIndex;  // in the shipped "hosttypes": 1 "Mac", 2 "Generic"
    int depth;
    bool password = true;  // VncAuth, else None
};

void PrintTo(const EndToEndCase& value, std::ostream* out) { *out << value.name; }

bool hasTheProgramsOfAUser() {
    for (const char* program : {"xev", "xdotool", "xsetroot", "xwd", "xwininfo", "xrandr"}) {
        if (!platform::testpeers::findProgram(program)) return false;
    }
    return true;
}

class ConnectionEndToEndPeerTest : public ConnectionPeerFixture, public testing::WithParamInterface<EndToEndCase> {
protected:
    void SetUp() override {
        ConnectionPeerFixture::SetUp();
        if (IsSkipped()) return;
        if (!hasTheProgramsOfAUser()) GTEST_SKIP() << "an X tool is not installed";
        const std::vector<std::string> depth{"-depth", std::to_string(GetParam().depth)};
        if (GetParam().password) {
            withPassword_ = std::make_unique<XvncWithPassword>(scratch.path(), "320x240", depth);
            application.answerWithPassword(XvncWithPassword::password);
        } else {
            std::vector<std::string> arguments{"-geometry", "320x240"};
            arguments.insert(arguments.end(), depth.begin(), depth.end());
            withoutPassword_ = std::make_unique<platform::testpeers::XvncServer>(scratch.path() / "xvnc.log", arguments);
        }
        remote_ = std::make_unique<XDisplayClients>(xvncDisplay(), scratch.path());
        local_ = std::make_unique<XDisplayClients>(std::getenv("DISPLAY"), scratch.path());
        controller_ = start(loopbackHostSettings(hostName(), xvncPort(), {{"hosttypeindex", GetParam().hostTypeIndex}}));
        ASSERT_TRUE(waitUntil([&] { return readLoopRuns(controller_) && viewHasFocus(); })) << xvncLog();
    }

    std::uint16_t xvncPort() const { return withPassword_ ? withPassword_->port() : withoutPassword_->port(); }
    std::string xvncDisplay() const {
        return withPassword_ ? withPassword_->displayName() : withoutPassword_->displayName();
    }
    std::string xvncLog() const {
        return withPassword_ ? withPassword_->logText() : withoutPassword_->process().logText();
    }

    bool viewHasFocus() {
        const std::shared_ptr<ConnectionController> controller = controller_.lock();
        if (!controller || controller->window() == nullptr || controller->view() == nullptr) return false;
        if (!controller->view()->hasFocus()) controller->window()->activateWindow();
        return controller->view()->hasFocus();
    }

    QPoint viewOrigin() const { return controller_.lock()->view()->mapToGlobal(QPoint(0, 0)); }

    // Starts xev on the server's root window, which has the keyboard, once it reports keys.
    void watchKeys() {
        xev_ = remote_->start({"xev", "-root", "-event", "keyboard"});
        ASSERT_TRUE(waitUntil([&] {
            local_->run({"xdotool", "key", probeKey});
            const std::vector<std::string> events = keyEventsIn(contentsOf(xev_));
            return std::find(events.begin(), events.end(), std::string("+") + probeKey) != events.end();
        }));
    }

    // What arrived after the last probe.
    std::vector<std::string> keysArrived() const {
        std::vector<std::string> events = keyEventsIn(contentsOf(xev_));
        const auto lastProbe = std::find(events.rbegin(), events.rend(), std::string("+") + probeKey).base();
        events.erase(events.begin(), lastProbe);
        std::erase(events, std::string("-") + probeKey);
        return events;
    }

    std::unique_ptr<XvncWithPassword> withPassword_;
    std::unique_ptr<platform::testpeers::XvncServer> withoutPassword_;
    std::unique_ptr<XDisplayClients> remote_;
    std::unique_ptr<XDisplayClients> local_;
    std::weak_ptr<ConnectionController> controller_;
    std::filesystem::path xev_;
};

TEST_P(ConnectionEndToEndPeerTest, TypedTextArrivesAtTheServer) {
    watchKeys();

    local_->run({"xdotool", "type", "--delay", "20", "ab"});

    EXPECT_TRUE(waitUntil([&] { return appearsInOrder({"+a", "-a", "+b", "-b"}, keysArrived()); }))
        << contentsOf(xev_);
}

// The window's shortcuts (Super+1, Super+F) and the right Super alone (the PC handling's switch
// between local and remote keys) are the viewer's own: not even the Super key reaches the server.
TEST_P(ConnectionEndToEndPeerTest, SuperShortcutsAndTheRightSuperLeaveNoKeyOnTheServer) {
    watchKeys();
    platform::XTestInput input;
    input.chord({input.keyCodeOf("LWIN"), input.keyCodeOf("AE01")});
    input.chord({input.keyCodeOf("RWIN")});
    input.chord({input.keyCodeOf("LWIN"), input.keyCodeOf("AC04")});
    ASSERT_TRUE(waitUntil([&] {
        const std::shared_ptr<ConnectionController> controller = controller_.lock();
        return controller && controller->window() != nullptr && controller->window()->isFullScreenWindow() &&
               viewHasFocus();
    }));

    local_->run({"xdotool", "type", "--delay", "20", "ab"});

    ASSERT_TRUE(waitUntil([&] { return appearsInOrder({"+a", "-a", "+b", "-b"}, keysArrived()); }))
        << contentsOf(xev_);
    EXPECT_EQ(keysArrived(), (std::vector<std::string>{"+a", "-a", "+b", "-b"})) << contentsOf(xev_);
}

TEST_P(ConnectionEndToEndPeerTest, ClickLandsOnTheFramebufferPixelUnderThePointer) {
    const std::filesystem::path xev = remote_->start({"xev", "-root", "-event", "button"});
    const QPoint inView(37, 29);
    platform::XTestInput input;
    input.movePointer(viewOrigin().x() + inView.x(), viewOrigin().y() + inView.y());

    // xev may not be listening yet: click until it reports a press.
    ASSERT_TRUE(waitUntil([&] {
        input.clickButton(1);
        return !buttonPressesIn(contentsOf(xev)).empty();
    })) << contentsOf(xev);
    for (const QPoint& press : buttonPressesIn(contentsOf(xev))) EXPECT_EQ(press, inView);
}

TEST_P(ConnectionEndToEndPeerTest, FocusTakenAwayWithShiftHeldReleasesShiftOnTheServer) {
    watchKeys();
    platform::XTestInput input;
    const std::uint32_t shift = input.keyCodeOf("LFSH");
    input.pressKey(shift);
    ASSERT_TRUE(waitUntil([&] { return appearsInOrder({"+Shift_L"}, keysArrived()); })) << contentsOf(xev_);

    QWidget other;
    other.setGeometry(QGuiApplication::primaryScreen()->geometry().right() - 300, 700, 200, 100);
    other.show();
    ASSERT_TRUE(waitUntil([&] {
        if (!other.isActiveWindow()) other.activateWindow();
        return other.isActiveWindow();
    }));

    EXPECT_TRUE(waitUntil([&] { return appearsInOrder({"+Shift_L", "-Shift_L"}, keysArrived()); }))
        << contentsOf(xev_);
    input.releaseKey(shift);
}

TEST_P(ConnectionEndToEndPeerTest, WindowShowsTheServersScreenPixelForPixel) {
    remote_->run({"xsetroot", "-mod", "3", "5", "-fg", "#c04020", "-bg", "#2060a0"});
    SkiffOpenGLView& view = *controller_.lock()->view();
    std::string description;
    const bool same = waitUntil([&] {
        const ImageComparison comparison(windowPixels(view, 320, 240), remote_->grab(), 0);
        description = comparison.description();
        return comparison.matches();
    });
    EXPECT_TRUE(same) << description;
}

// The server has nothing else to send: the change is the whole of its next update, and only the
// viewer's own requests and frames can bring it onto the window.
TEST_P(ConnectionEndToEndPeerTest, ASmallChangeAfterAnIdleSecondReachesTheWindow) {
    remote_->run({"xsetroot", "-solid", "#2060a0"});
    SkiffOpenGLView& view = *controller_.lock()->view();
    std::string description;
    const auto windowShowsTheServer = [&] {
        const ImageComparison comparison(windowPixels(view, 320, 240), remote_->grab(), 0);
        description = comparison.description();
        return comparison.matches();
    };
    ASSERT_TRUE(waitUntil(windowShowsTheServer)) << description;
    // The quiet the case is about: requests and frames settle into their idle rhythm.
    const auto quietEnd = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    waitUntil([&] { return std::chrono::steady_clock::now() >= quietEnd; });

    ASSERT_TRUE(fillServerScreen(xvncDisplay(), QRect(150, 100, 24, 24), QColor(0xc0, 0x40, 0x20)));

    EXPECT_TRUE(waitUntil(windowShowsTheServer)) << description;
}

// Xvnc's own resize (RandR) mid-session: the window follows at 1:1 and no later request names the
// old size, which Xvnc would log as a request outside its framebuffer.
TEST_P(ConnectionEndToEndPeerTest, AServerThatChangesItsSizeIsShownOneToOneAtItsNewSize) {
    remote_->run({"xsetroot", "-mod", "3", "5", "-fg", "#c04020", "-bg", "#2060a0"});
    remote_->run({"xrandr", "-s", "640x480"});
    SkiffOpenGLView& view = *controller_.lock()->view();
    std::string description;
    const bool same = waitUntil([&] {
        if (view.size() != QSize(640, 480)) {
            description = "the view is " + std::to_string(view.width()) + "x" + std::to_string(view.height());
            return false;
        }
        const ImageComparison comparison(windowPixels(view, 640, 480), remote_->grab(), 0);
        description = comparison.description();
        return comparison.matches();
    });
    EXPECT_TRUE(same) << description;
    EXPECT_EQ(xvncLog().find("exceeds"), std::string::npos) << xvncLog();
}

INSTANTIATE_TEST_SUITE_P(Handling, ConnectionEndToEndPeerTest,
                         testing::Values(EndToEndCase{"PC24", 2, 24}, EndToEndCase{"Mac24", 1, 24},
                                         EndToEndCase{"PC16", 2, 16}, EndToEndCase{"PC24None", 2, 24, false}),
                         [](const testing::TestParamInfo<EndToEndCase>& info) { return std::string(info.param.name); });

// ---- a server that asks its own user ----------------------------------------------------------

class QueryConnectPeerTest : public ConnectionPeerFixture {
protected:
    void SetUp() override {
        ConnectionPeerFixture::SetUp();
        if (IsSkipped()) return;
        if (!hasTheProgramsOfAUser()) GTEST_SKIP() << "an X tool is not installed";
        xvnc_ = std::make_unique<XvncAskingItsUser>(scratch.path(), "320x240");
    }

    std::unique_ptr<XvncAskingItsUser> xvnc_;
};

// The user at the server takes a while to answer, far longer than the short wait a 3.7 server
// gets for its result: the viewer must still be waiting, having sent nothing more.
constexpr auto userReactionTime = std::chrono::seconds(2);

TEST_F(QueryConnectPeerTest, AcceptedAfterAWhileTheWindowShowsTheServersScreen) {
    xvnc_->display().run({"xsetroot", "-mod", "4", "4", "-fg", "#20a040", "-bg", "#402080"});
    const std::weak_ptr<ConnectionController> controller = start(loopbackHostSettings(hostName(), xvnc_->port()));
    ASSERT_TRUE(waitUntil([&] { return xvnc_->isAsking(); })) << xvnc_->logText();
    const auto answerAt = std::chrono::steady_clock::now() + userReactionTime;
    ASSERT_TRUE(waitUntil([&] { return std::chrono::steady_clock::now() >= answerAt; }));
    ASSERT_TRUE(xvnc_->answer(XvncAskingItsUser::Answer::accept));

    ASSERT_TRUE(waitUntil([&] {
        const std::shared_ptr<ConnectionController> live = controller.lock();
        return (live && readLoopRuns(controller) && live->view() != nullptr) || ended(controller);
    }));
    ASSERT_FALSE(ended(controller)) << xvnc_->logText();
    std::string description;
    const bool same = waitUntil([&] {
        const ImageComparison comparison(windowPixels(*controller.lock()->view(), 320, 240), xvnc_->display().grab(), 0);
        description = comparison.description();
        return comparison.matches();
    });
    EXPECT_TRUE(same) << description;
    EXPECT_EQ(xvnc_->logText().find("bogus data"), std::string::npos) << xvnc_->logText();
}

// A refusal is a rejected login: each attempt asks the server's user again, and after the last
// the connection ends with the server's reason in the log.
TEST_F(QueryConnectPeerTest, RefusedItEndsAsARejectedLoginWithTheServersReason) {
    const platform::LogCapture log;
    const std::weak_ptr<ConnectionController> controller = start(loopbackHostSettings(hostName(), xvnc_->port()));
    ASSERT_TRUE(waitUntil([&] {
        if (xvnc_->isAsking()) xvnc_->answer(XvncAskingItsUser::Answer::reject);
        return ended(controller);
    })) << xvnc_->logText();
    EXPECT_TRUE(wasLogged(log, "3.8 Server told us that the Connection Failed due:Connection rejected by local user"));
    EXPECT_TRUE(wasLogged(log, "Caught QBXAuthenticationException: VNCClient start: security type connection failed"));
    EXPECT_FALSE(readLoopRuns(controller));
}

}  // namespace
}  // namespace teleskiff
