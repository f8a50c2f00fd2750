// The connection controller against Xvnc on loopback, on the test's own Xvfb (no window
// manager): the attempts of the connection thread with scripted logins, the status it leaves in
// the host list entry, a reverse connection on a socket the test accepted, and the window's
// forms, places and closing.

#include "ConnectionController.h"
#include "ConnectionPeerFixture.h"
#include "ConnectionTestSupport.h"
#include "LiveConnectionControllers.h"
#include "LogCapture.h"
#include "LoggedMessages.h"
#include "LoopbackListener.h"
#include "LoopbackPorts.h"
#include "PreferenceKeys.h"
#include "RecordingEngineApplication.h"
#include "ScratchFolder.h"
#include "ServerScreenFill.h"
#include "SkiffOpenGLView.h"
#include "SkiffRenderer.h"
#include "SkiffScreen.h"
#include "WindowFrameAutosave.h"
#include "XvncServer.h"
#include "XvncWithPassword.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace teleskiff {
namespace {

using platform::plist::Dictionary;
using platform::plist::Value;
using namespace std::chrono_literals;

// Counts matches that may overlap, since searching resumes one byte after each hit: "aaa" holds
// "aa" twice. An empty text gives zero.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// ---- attempts ---------------------------------------------------------------------------------

class ConnectionAttemptPeerTest : public ConnectionPeerFixture {};

// Each rejected login makes the thread pause retryPause and start a fresh attempt. So consecutive
// login requests must be at least 0.3 s apart, and the third answer, the right password, still
// falls within maximumAttempts.
TEST_F(ConnectionAttemptPeerTest, TwoRejectedLoginsThenTheRightOneReachTheReadLoopAfterTwoPauses) {
    XvncWithPassword xvnc(scratch.path(), "640x480");
    application.answerWithPassword("wrong-1");
    application.answerWithPassword("wrong-2");
    application.answerWithPassword(XvncWithPassword::password);

    const std::weak_ptr<ConnectionController> controller = start(loopbackHostSettings(hostName(), xvnc.port()));

    // On a timeout the server's log is printed, to show why no login got through.
    ASSERT_TRUE(waitUntil([&] { return readLoopRuns(controller); })) << xvnc.logText();
    const std::vector<RecordingEngineApplication::Request> requests = application.requests();
    ASSERT_EQ(requests.size(), 3U);
    EXPECT_GE(requests[1].when - requests[0].when, ConnectionController::retryPause);
    EXPECT_GE(requests[2].when - requests[1].when, ConnectionController::retryPause);
    endAndWait(controller);
}

// The fourth answer is queued but must stay unused. After three rejections the thread ends, so
// exactly three requests are made. The entry keeps the last failure: the authentication text with
// the server's reason in parentheses.
TEST_F(ConnectionAttemptPeerTest, ThreeRejectedLoginsEndTheThreadAfterTheThirdWithTheServersReason) {
    XvncWithPassword xvnc(scratch.path(), "640x480");
    for (int answer = 0; answer < 3; ++answer) application.answerWithPassword("wrong");
    // A fourth attempt would get in with this one.
    application.answerWithPassword(XvncWithPassword::password);

    const std::weak_ptr<ConnectionController> controller = start(loopbackHostSettings(hostName(), xvnc.port()));

    ASSERT_TRUE(waitUntil([&] { return ended(controller); }));
    EXPECT_EQ(application.requests().size(), 3U);
    EXPECT_EQ(entry->value(PreferenceKeys::connectionStatusText), Value("Authentication failed (Authentication failure)"));
}

// Xvnc blocks an address after a few failed logins: a connection from it is then turned away at
// once, with the reason in a 3.3 refusal, and the entry says so in the server's words.
TEST_F(ConnectionAttemptPeerTest, AddressTheServerBlockedShowsTheServersReason) {
    // With a threshold of two failures and an hour-long timeout, loopback soon gets blocked for
    // the rest of the test, and later connections are turned away before any login.
    XvncWithPassword xvnc(scratch.path(), "320x240",
                          {"-UseBlacklist=1", "-BlacklistThreshold=2", "-BlacklistTimeout=3600"});
    const Value rejectedLogin("Authentication failed (Authentication failure)");
    // Up to four connections of three wrong logins each. The loop stops at the first connection
    // whose final status is no longer the rejected-login text. The check below then expects the
    // refusal in the server's words.
    for (int connection = 0; connection < 4; ++connection) {
        for (int answer = 0; answer < 3; ++answer) application.answerWithPassword("wrong");
        const std::weak_ptr<ConnectionController> controller = start(loopbackHostSettings(hostName(), xvnc.port()));
        ASSERT_TRUE(waitUntil([&] { return ended(controller); }));
        if (entry->value(PreferenceKeys::connectionStatusText) != rejectedLogin) break;
    }

    EXPECT_EQ(entry->value(PreferenceKeys::connectionStatusText),
              Value("The server refused the connection (Too many security failures)"))
        << xvnc.logText();
}

TEST_F(ConnectionAttemptPeerTest, ClosedPortIsOneAttemptWithTheTransportsFailureAndItsReasonShown) {
    // The test relies on nothing listening on this port, so the connect is refused. StatusTextLog
    // records every status text the entry takes while the attempt runs.
    const std::uint16_t closedPort = platform::testpeers::freeLoopbackPort();
    const StatusTextLog statuses(entry);

    const std::weak_ptr<ConnectionController> controller = start(loopbackHostSettings(hostName(), closedPort));

    ASSERT_TRUE(waitUntil([&] { return ended(controller); }));
    // A single "Trying" status shows a refused connect is made once and not retried, unlike a
    // rejected login. No login is ever requested, because the handshake never starts.
    EXPECT_EQ(std::count(statuses.texts().begin(), statuses.texts().end(), "Trying 127.0.0.1..."), 1);
    EXPECT_TRUE(statuses.showed("Could not connect to 127.0.0.1")) << testing::PrintToString(statuses.texts());
    EXPECT_TRUE(application.requests().empty());
    EXPECT_EQ(entry->value(PreferenceKeys::connectionStatusText), Value("Connection refused"));
}

TEST_F(ConnectionAttemptPeerTest, ServerThatGoesAwayLeavesTheEntryClosedWithoutAStatus) {
    XvncWithPassword xvnc(scratch.path(), "320x240");
    application.answerWithPassword(XvncWithPassword::password);
    const std::weak_ptr<ConnectionController> controller = start(loopbackHostSettings(hostName(), xvnc.port()));
    ASSERT_TRUE(waitUntil([&] { return readLoopRuns(controller); })) << xvnc.logText();
    // The status key is confirmed present while the read loop runs, so its absence after the
    // server stops shows the clean-up removed it.
    EXPECT_EQ(entry->value(PreferenceKeys::connectionStatus), Value(1));

    xvnc.stop();

    // A server that stops after a successful login is no failure: the clean-up leaves "Closed."
    // and drops the status key, and no reason is recorded.
    ASSERT_TRUE(waitUntil([&] { return ended(controller); }));
    EXPECT_EQ(entry->value(PreferenceKeys::connectionStatusText), Value(ConnectionController::closedText));
    EXPECT_FALSE(entry->contains(PreferenceKeys::connectionStatus));
}

// The server connects to the test's listener (vncconfig -connect), and the controller gets the
// accepted socket as an accepted reverse connection does.
TEST_F(ConnectionAttemptPeerTest, ReverseConnectionWithRejectedLoginIsOneAttemptNamingThePeer) {
    // The server dials the test's listener, and the accept gives a connected socket from
    // 127.0.0.1. The entry's own address office.example and port 5907 are what a stored login
    // would be bound to.
    XvncWithPassword xvnc(scratch.path(), "320x240");
    const platform::testpeers::LoopbackListener listener;
    xvnc.connectTo(listener.port());
    const int accepted = ::accept(listener.fd(), nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    application.answerWithPassword("wrong");
    application.answerWithPassword(XvncWithPassword::password);
    Dictionary settings = loopbackHostSettings(hostName(), 5907, {{PreferenceKeys::networkAddresses, "office.example"}});
    // Handing the socket over through fileHandleKey makes the controller treat this as a reverse
    // connection and own the socket from here on.
    settings.emplace(ConnectionController::fileHandleKey, accepted);

    const std::weak_ptr<ConnectionController> controller = start(std::move(settings));

    ASSERT_TRUE(waitUntil([&] { return ended(controller); }));
    const std::vector<RecordingEngineApplication::Request> requests = application.requests();
    // Only one request is made: a rejected login on an accepted socket is not retried, so the
    // right password queued second stays unused. The destination names the peer's numeric address
    // in place of office.example, and the port passes through unchanged.
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].destination.networkAddresses, "127.0.0.1");
    EXPECT_EQ(requests[0].destination.portNumber, 5907);
}

// ---- windows ----------------------------------------------------------------------------------

class ConnectionWindowPeerTest : public ConnectionPeerFixture {
protected:
    void startServer(const std::string& geometry, const std::vector<std::string>& more = {}) {
        xvnc = std::make_unique<XvncWithPassword>(scratch.path(), geometry, more);
    }
    void startServerWithoutPassword(const std::string& geometry) {
        xvncWithoutPassword = std::make_unique<platform::testpeers::XvncServer>(
            scratch.path() / "xvnc.log", std::vector<std::string>{"-geometry", geometry});
    }

    // Queues the right password only when the password-protected server runs, since the other
    // server asks for none and would leave the answer queued. Then it waits for both the read loop
    // and a visible window.
    std::weak_ptr<ConnectionController> connectAndWaitForWindow(const std::string& name = hostName()) {
        std::uint16_t port = 0;
        if (xvnc) {
            application.answerWithPassword(XvncWithPassword::password);
            port = xvnc->port();
        } else {
            port = xvncWithoutPassword->port();
        }
        const std::weak_ptr<ConnectionController> controller = start(loopbackHostSettings(name, port));
        EXPECT_TRUE(waitUntil([&] { return readLoopRuns(controller) && windowShown(controller); }))
            << (xvnc ? xvnc->logText() : xvncWithoutPassword->process().logText());
        return controller;
    }

    static bool windowShown(const std::weak_ptr<ConnectionController>& weak) {
        const std::shared_ptr<ConnectionController> controller = weak.lock();
        // A controller that is already gone counts as showing no window. The window must be
        // visible as well as made.
        return controller && controller->window() != nullptr && controller->window()->isVisible();
    }

    // Gives the view's top-left corner in global coordinates with its size, so the tests compare
    // where the picture lands on screen rather than the window's frame. Gives an empty rect once
    // the controller or its view is gone.
    static QRect viewOnScreen(const std::weak_ptr<ConnectionController>& weak) {
        const std::shared_ptr<ConnectionController> controller = weak.lock();
        if (!controller || controller->view() == nullptr) return {};
        const SkiffOpenGLView& view = *controller->view();
        return QRect(view.mapToGlobal(QPoint(0, 0)), view.size());
    }

    std::unique_ptr<XvncWithPassword> xvnc;
    std::unique_ptr<platform::testpeers::XvncServer> xvncWithoutPassword;
};

class WindowedFormPeerTest : public ConnectionWindowPeerTest, public testing::WithParamInterface<bool> {};

// Runs once with and once without VNC authentication. For a 640x480 framebuffer on a screen of
// height H, the view must sit at (50, H - 530), 640 by 480. That puts it 50 from the left edge,
// with its bottom 50 above the screen's bottom.
TEST_P(WindowedFormPeerTest, SitsFiftyPointsFromTheLowerLeftCornerAtTheFramebuffersSize) {
    if (GetParam()) {
        startServer("640x480");
    } else {
        startServerWithoutPassword("640x480");
    }
    const std::weak_ptr<ConnectionController> controller = connectAndWaitForWindow();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    EXPECT_TRUE(waitUntil([&] { return viewOnScreen(controller) == QRect(50, screen.height() - 50 - 480, 640, 480); }))
        << "view at " << testing::PrintToString(viewOnScreen(controller));
    EXPECT_EQ(controller.lock()->window()->windowTitle(), QString::fromStdString(hostName()));
    endAndWait(controller);
}

// Names the two instances by their security type, so they report as VncAuth and None instead of 0
// and 1.
INSTANTIATE_TEST_SUITE_P(Security, WindowedFormPeerTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "VncAuth" : "None"; });

// A 2400x1400 framebuffer is meant to exceed the test screen, so the view is expected to come out
// exactly the screen's size.
TEST_F(ConnectionWindowPeerTest, FramebufferLargerThanTheScreenGetsTheScreensSize) {
    startServer("2400x1400");
    const std::weak_ptr<ConnectionController> controller = connectAndWaitForWindow();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();

    EXPECT_TRUE(waitUntil([&] { return viewOnScreen(controller).size() == screen; }))
        << "view at " << testing::PrintToString(viewOnScreen(controller));
    endAndWait(controller);
}

TEST_F(ConnectionWindowPeerTest, StoredFrameIsRestoredAndASecondWindowOfTheSameNameGetsNone) {
    // -AlwaysShared lets the second connection below join without the server dropping the first.
    startServer("640x480", {"-AlwaysShared"});
    const QRect stored(300, 200, 500, 400);
    // A frame stored under the host's autosave key must be restored exactly by the first window.
    connectionTestPreferences().setValue(WindowFrameAutosave::preferenceKey(hostName()),
                                         Dictionary{{"x", stored.x()}, {"y", stored.y()},
                                                    {"width", stored.width()}, {"height", stored.height()}});
    const platform::LogCapture log;

    const std::weak_ptr<ConnectionController> first = connectAndWaitForWindow();
    EXPECT_TRUE(waitUntil([&] { return first.lock()->window()->geometry() == stored; }))
        << testing::PrintToString(first.lock()->window()->geometry());
    // The log line appears only once a second window of the same name opens. That second window
    // gets no stored frame, and so lands elsewhere.
    EXPECT_FALSE(wasLogged(log, "window2 not setFrameAutosavename"));

    const std::weak_ptr<ConnectionController> second = connectAndWaitForWindow();
    EXPECT_TRUE(wasLogged(log, "window2 not setFrameAutosavename"));
    EXPECT_NE(second.lock()->window()->geometry(), stored);
    endAndWait(second);
    endAndWait(first);
}

TEST_F(ConnectionWindowPeerTest, ToggleCoversTheScreenAndComesBack) {
    startServer("640x480");
    const std::weak_ptr<ConnectionController> controller = connectAndWaitForWindow();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The windowed view's rect is kept so the second toggle can be checked to bring it back
    // exactly.
    const QRect windowed = viewOnScreen(controller);

    controller.lock()->toggleWindowSize();
    // windowShown and viewOnScreen read whichever window and view the controller holds after the
    // toggle, so both are polled until the view covers the screen.
    ASSERT_TRUE(waitUntil([&] { return windowShown(controller) && viewOnScreen(controller) == screen; }))
        << testing::PrintToString(viewOnScreen(controller));
    EXPECT_TRUE(controller.lock()->window()->isFullScreenWindow());
    EXPECT_EQ(controller.lock()->windowType(), ConnectionController::fullscreenForm);

    controller.lock()->toggleWindowSize();
    ASSERT_TRUE(waitUntil([&] { return windowShown(controller) && viewOnScreen(controller) == windowed; }))
        << testing::PrintToString(viewOnScreen(controller));
    EXPECT_FALSE(controller.lock()->window()->isFullScreenWindow());
    endAndWait(controller);
}

// The choice lists are the user's to edit; a form nobody knows is full screen for good.
TEST_F(ConnectionWindowPeerTest, UnknownFormIsFullScreenAndTheToggleDoesNothing) {
    startServer("640x480");
    platform::Defaults& preferences = connectionTestPreferences();
    // With windowsizeindex 2 in this edited list, the chosen form is "Stretched", a name that is
    // neither "Window" nor "Fullscreen".
    preferences.setValue(PreferenceKeys::windowSizeTypes, platform::plist::Array{"Window", "Fullscreen", "Stretched"});
    preferences.setValue("windowsizeindex", 2);
    const std::weak_ptr<ConnectionController> controller = connectAndWaitForWindow();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(waitUntil([&] { return viewOnScreen(controller) == screen; }));
    SkiffWindow* window = controller.lock()->window();
    EXPECT_TRUE(window->isFullScreenWindow());

    controller.lock()->toggleWindowSize();
    // One pass of the event loop lets anything the toggle posted run. The window and its form must
    // still be the same afterwards.
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.lock()->window(), window);
    EXPECT_EQ(controller.lock()->windowType(), "Stretched");
    endAndWait(controller);
    // The edited list and index are preferences shared with later tests, so both keys are removed.
    preferences.removeValue(PreferenceKeys::windowSizeTypes);
    preferences.removeValue("windowsizeindex");
}

TEST_F(ConnectionWindowPeerTest, ClosingTheWindowEndsTheConnectionAndTheEntryReadsClosed) {
    startServer("640x480");
    const std::weak_ptr<ConnectionController> controller = connectAndWaitForWindow();
    // The server's readiness check was a client too.
    const auto clientsGone = [&] { return occurrences(xvnc->logText(), "Connections: closed"); };
    const std::size_t goneBefore = clientsGone();

    // Closing the window by hand is expected to end the connection. The entry then reads
    // "Closed.", not a failure.
    controller.lock()->window()->close();

    ASSERT_TRUE(waitUntil([&] { return ended(controller); }));
    EXPECT_EQ(entry->value(PreferenceKeys::connectionStatusText), Value(ConnectionController::closedText));
    EXPECT_TRUE(waitUntil([&] { return clientsGone() == goneBefore + 1; })) << xvnc->logText();
}

// A server that goes away: rather than close at once over a picture that merely stopped, the
// window says so; the clean-up follows as after any end.
TEST_F(ConnectionWindowPeerTest, ServerThatGoesAwaySaysTheConnectionWasLostBeforeTheWindowCloses) {
    startServer("320x240");
    const std::weak_ptr<ConnectionController> controller = connectAndWaitForWindow();
    const auto overlay = [&]() -> std::optional<std::string> {
        const std::shared_ptr<ConnectionController> live = controller.lock();
        if (!live || live->view() == nullptr || live->view()->renderer() == nullptr) return std::nullopt;
        return live->view()->renderer()->overlayText();
    };

    xvnc->stop();

    // The overlay must show the lost-connection text while the renderer still exists. Only then
    // does the clean-up take the view away and leave the entry reading "Closed.".
    EXPECT_TRUE(waitUntil([&] { return overlay() == std::string(ConnectionController::connectionLostText); }));
    ASSERT_TRUE(waitUntil([&] { return ended(controller); }));
    EXPECT_EQ(entry->value(PreferenceKeys::connectionStatusText), Value(ConnectionController::closedText));
}

// The first update is read and decoded while the main thread is still busy (here: running no
// events at all), so that the window, once made, has the whole picture to show at once.
TEST_F(ConnectionWindowPeerTest, FirstUpdateReachesTheFramebufferBeforeTheMainThreadMakesTheWindow) {
    startServerWithoutPassword("320x240");
    const QColor fill(0x30, 0x90, 0xd0);
    // The server's screen is first filled with one colour, so the centre pixel of the first update
    // has a known value to compare against.
    ASSERT_TRUE(fillServerScreen(xvncWithoutPassword->displayName(), QRect(0, 0, 320, 240), fill));
    const std::weak_ptr<ConnectionController> controller =
        startWithoutEntry(loopbackHostSettings(hostName(), xvncWithoutPassword->port()));

    // Polled on this thread without running its events: nothing posted to it can happen.
    const auto centrePixel = [&]() -> std::optional<std::uint32_t> {
        const std::shared_ptr<ConnectionController> live = controller.lock();
        const std::shared_ptr<SkiffScreen> framebuffer = live ? live->screen() : nullptr;
        if (!framebuffer) return std::nullopt;
        skiffscreen& record = *framebuffer->screenstruct();
        const std::lock_guard geometryGuard(record.screenlock);
        const std::lock_guard pixelsGuard(record.tilelock);
        if (record.localmemory == nullptr || record.width != 320 || record.bytesperpixel != 4) return std::nullopt;
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, record.localmemory + 120 * std::size_t{record.bytesperrow} + 160 * 4, sizeof pixel);
        // The top byte is masked off on both sides, since fill.rgb() always carries 0xff alpha
        // there, so only the three colour bytes are compared.
        return pixel & 0xffffffU;
    };
    const std::uint32_t expected = fill.rgb() & 0xffffffU;
    // Polls for up to 60 s in 10 ms sleeps on this thread without running events, so the
    // main-thread window set-up cannot run meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (centrePixel() != expected && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);

    EXPECT_EQ(centrePixel(), expected);
    // No window yet shows the picture was decoded while the main thread made none. The window is
    // then awaited as in the other tests.
    EXPECT_EQ(controller.lock()->window(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return readLoopRuns(controller) && windowShown(controller); }));
    endAndWait(controller);
}

// For the sanitizer builds too: every cycle's threads, windows and transports go with it.
TEST_F(ConnectionWindowPeerTest, TwentyConnectAndCloseCyclesEachEndWithTheEntryClosed) {
    // Twenty cycles against one shared server, each closing its window and waiting for the
    // clean-up before the next connects.
    startServer("320x240", {"-AlwaysShared"});
    for (int cycle = 0; cycle < 20; ++cycle) {
        const std::weak_ptr<ConnectionController> controller = connectAndWaitForWindow();
        ASSERT_TRUE(windowShown(controller)) << "cycle " << cycle;
        controller.lock()->window()->close();
        ASSERT_TRUE(waitUntil([&] { return ended(controller); })) << "cycle " << cycle;
        ASSERT_EQ(entry->value(PreferenceKeys::connectionStatusText), Value(ConnectionController::closedText));
    }
    // No controller may remain listed, showing every clean-up removed itself from
    // LiveConnectionControllers.
    EXPECT_EQ(LiveConnectionControllers::count(), 0U);
}

}  // namespace
}  // namespace teleskiff
