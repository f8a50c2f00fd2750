// The program's windows as a user moves between them, on the test's own Xvfb (no window
// manager): the host list's "Window" menu with two connections open, the host list shown again
// from a connection window's own "Window" menu, the host list's closing, and the connection
// window's Close command. The servers are Xvnc without a password.

#include "ConnectionTestSupport.h"
#include "ConnectionsController.h"
#include "ConnectionsControllerRig.h"
#include "CountingBeeper.h"
#include "HostListWindow.h"
#include "LiveConnectionControllers.h"
#include "LoopbackListener.h"
#include "MainInterface.h"
#include "PreferenceKeys.h"
#include "ProgramSearch.h"
#include "QBXDragArrayController.h"
#include "RecordingEngineApplication.h"
#include "ScratchFolder.h"
#include "ScriptedAlertPresenter.h"
#include "ScriptedDiscoveryBackend.h"
#include "SkiffOpenGLView.h"
#include "SkiffWindow.h"
#include "SkiffWindowList.h"
#include "XTestInput.h"
#include "XvncServer.h"

#include "ui_HostListWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using platform::plist::Value;

QStringList titlesOf(QMenu* menu) {
    emit menu->aboutToShow();
    QStringList titles;
    for (const QAction* item : menu->actions()) titles << item->text();
    return titles;
}

QAction* itemTitled(QMenu* menu, const QString& title) {
    emit menu->aboutToShow();
    for (QAction* item : menu->actions()) {
        if (item->text() == title) return item;
    }
    return nullptr;
}

// The "Window" menu of a windowed connection window's menu bar.
QMenu* windowMenuOf(SkiffWindow* window) {
    for (QAction* menu : window->menuBar()->actions()) {
        if (menu->text() == "Window") return menu->menu();
    }
    return nullptr;
}

SkiffWindow* connectionWindowTitled(const QString& title) {
    for (SkiffWindow* window : SkiffWindowList::shared().windows()) {
        if (window->windowTitle() == title && window->isVisible()) return window;
    }
    return nullptr;
}

// Runs the event loop as the program does, does `action` in it and tells how the loop ended: 0
// when the program quit by itself, `reachedState` once `reached` holds (never without one), and
// `stillRunning` when a minute passed first. The timers go with the call, so none of them can end
// a later case's loop.
constexpr int stillRunning = 7;
constexpr int reachedState = 5;
int eventLoopStatus(const std::function<void()>& action, const std::function<bool()>& reached = {}) {
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(stillRunning); });
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (reached && reached()) QCoreApplication::exit(reachedState);
    });
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, [&] {
        action();
        deadline.start(std::chrono::minutes(1));
        check.start(std::chrono::milliseconds(20));
    });
    start.start(0);
    return QApplication::exec();
}

int quitStatusAfter(const std::function<void()>& action) {
    return eventLoopStatus(action);
}

// The window is in front and its view, or the host list, has the keyboard.
bool hasTheKeyboard(QWidget* window) {
    if (QApplication::activeWindow() != window) return false;
    auto* connection = qobject_cast<SkiffWindow*>(window);
    return connection == nullptr || (connection->contentView() != nullptr && connection->contentView()->hasFocus());
}

class ApplicationWindowsPeerTest : public ::testing::Test, protected ConnectionsControllerRig {
protected:
    void SetUp() override {
        for (const char* program : {"Xvnc"}) {
            if (!platform::testpeers::findProgram(program)) GTEST_SKIP() << program << " is not installed";
        }
        preferences.removeValue(PreferenceKeys::hostList);
        interface.serverListWindow().show();
    }

    void TearDown() override {
        LiveConnectionControllers::disconnectAll();
        EXPECT_TRUE(waitUntil([] { return LiveConnectionControllers::count() == 0; }));
    }

    // A host whose server is an Xvnc of its own.
    HostEntryHandle addHost(const std::string& name) {
        servers_.push_back(std::make_unique<platform::testpeers::XvncServer>(
            scratch_.path() / (name + ".log"), std::vector<std::string>{"-geometry", "320x240"}));
        const HostEntryHandle entry = HostEntry::make(loopbackHostSettings(name, servers_.back()->port()));
        interface.hostArrayController().addObject(entry);
        return entry;
    }

    // Through the host list's connect button, as a user connects.
    SkiffWindow* connect(const HostEntryHandle& entry) {
        interface.hostArrayController().setSelectedObjects({entry});
        interface.connectButton()->click();
        const QString title = QString::fromStdString(entry->value(PreferenceKeys::hostName).toString());
        SkiffWindow* window = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            window = connectionWindowTitled(title);
            return window != nullptr && entry->value(PreferenceKeys::connectionStatus) == Value(1);
        })) << entry->value(PreferenceKeys::connectionStatusText).toString();
        return window;
    }

    QMenu* hostListWindowMenu() { return interface.serverListWindow().ui().windowMenu; }

    platform::testpeers::ScratchFolder scratch_;
    std::vector<std::unique_ptr<platform::testpeers::XvncServer>> servers_;
};

TEST_F(ApplicationWindowsPeerTest, HostListMenuListsTheConnectionsByNameAndTheChosenOneTakesTheKeyboard) {
    SkiffWindow* alpha = connect(addHost("alpha"));
    SkiffWindow* beta = connect(addHost("beta"));
    ASSERT_TRUE(alpha != nullptr && beta != nullptr);
    ASSERT_TRUE(waitUntil([&] { return hasTheKeyboard(beta); }));

    EXPECT_EQ(titlesOf(hostListWindowMenu()), (QStringList{"alpha", "beta"}));
    EXPECT_TRUE(itemTitled(hostListWindowMenu(), "beta")->isChecked());
    EXPECT_FALSE(itemTitled(hostListWindowMenu(), "alpha")->isChecked());

    itemTitled(hostListWindowMenu(), "alpha")->trigger();
    EXPECT_TRUE(waitUntil([&] { return hasTheKeyboard(alpha); }));
    EXPECT_TRUE(itemTitled(hostListWindowMenu(), "alpha")->isChecked());

    // A full-screen window is listed and reached alike.
    beta->action(SkiffWindow::Command::toggleFullscreen).trigger();
    SkiffWindow* fullScreen = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        fullScreen = connectionWindowTitled("beta");
        return fullScreen != nullptr && fullScreen->isFullScreenWindow();
    }));
    itemTitled(hostListWindowMenu(), "alpha")->trigger();
    ASSERT_TRUE(waitUntil([&] { return hasTheKeyboard(alpha); }));
    itemTitled(hostListWindowMenu(), "beta")->trigger();
    EXPECT_TRUE(waitUntil([&] { return hasTheKeyboard(fullScreen); }));
}

TEST_F(ApplicationWindowsPeerTest, HostListClosedWhileConnectedComesBackFromTheConnectionWindowAndConnectsASecondHost) {
    SkiffWindow* alpha = connect(addHost("alpha"));
    ASSERT_NE(alpha, nullptr);
    const HostEntryHandle second = addHost("beta");

    interface.serverListWindow().close();
    ASSERT_TRUE(waitUntil([&] { return !interface.serverListWindow().isVisible(); }));

    QMenu* menu = windowMenuOf(alpha);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titlesOf(menu), (QStringList{"Teleskiff", "alpha"}));
    itemTitled(menu, "Teleskiff")->trigger();
    ASSERT_TRUE(waitUntil([&] { return hasTheKeyboard(&interface.serverListWindow()); }));

    EXPECT_NE(connect(second), nullptr);
}

// As the window's close button closes it.
TEST_F(ApplicationWindowsPeerTest, ClosingTheHostListWithNoConnectionOpenQuits) {
    ASSERT_TRUE(waitUntil([&] {
        const QWindow* window = interface.serverListWindow().windowHandle();
        return window != nullptr && window->isExposed();
    }));
    EXPECT_EQ(quitStatusAfter([&] { interface.serverListWindow().windowHandle()->close(); }), 0);
}

// The server takes the connection and never says a word: the connection is still being made,
// with no window, until the server goes.
TEST_F(ApplicationWindowsPeerTest, HostListClosedWhileAConnectionIsMadeStaysAwayUntilItEndsWithoutAWindow) {
    auto silentServer = std::make_unique<platform::testpeers::LoopbackListener>();
    const HostEntryHandle entry = HostEntry::make(loopbackHostSettings("silent", silentServer->port()));
    interface.hostArrayController().addObject(entry);
    interface.hostArrayController().setSelectedObjects({entry});
    interface.connectButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        const QWindow* window = interface.serverListWindow().windowHandle();
        return LiveConnectionControllers::count() == 1 && window != nullptr && window->isExposed();
    }));

    // The alert that tells of the failure.
    alerts.answerNextWith(QBXAlert::firstButton);
    bool hiddenWhileConnecting = false;
    const int status = eventLoopStatus(
        [&] {
            interface.serverListWindow().windowHandle()->close();
            // After the program's own look at the closed host list.
            QTimer::singleShot(0, qApp, [&] {
                hiddenWhileConnecting = !interface.serverListWindow().isVisible();
                silentServer.reset();
            });
        },
        [&] { return !entry->contains(PreferenceKeys::connectionStatus) && interface.serverListWindow().isVisible(); });

    EXPECT_EQ(status, reachedState);
    EXPECT_TRUE(hiddenWhileConnecting);
    EXPECT_TRUE(SkiffWindowList::shared().windows().empty());
    EXPECT_EQ(alerts.shown().size(), 1U);
}

// Super+W, as a user types it into the window.
TEST_F(ApplicationWindowsPeerTest, CloseCommandEndsOnlyItsOwnConnection) {
    const HostEntryHandle first = addHost("alpha");
    const HostEntryHandle second = addHost("beta");
    SkiffWindow* alpha = connect(first);
    ASSERT_NE(connect(second), nullptr);
    itemTitled(hostListWindowMenu(), "alpha")->trigger();
    ASSERT_TRUE(waitUntil([&] { return hasTheKeyboard(alpha); }));

    platform::XTestInput input;
    input.chord({input.keyCodeOf("LWIN"), input.keyCodeOf("AD02")});

    EXPECT_TRUE(waitUntil([&] { return first->value(PreferenceKeys::connectionStatusText) == Value("Closed."); }));
    EXPECT_FALSE(first->contains(PreferenceKeys::connectionStatus));
    EXPECT_EQ(second->value(PreferenceKeys::connectionStatus), Value(1));
    EXPECT_EQ(titlesOf(hostListWindowMenu()), (QStringList{"beta"}));
}

}  // namespace
}  // namespace teleskiff
