// Discovery in the program's own objects against a real avahi-daemon in a network namespace of
// the test's own: a server published while an entry is being edited is connected once the edit
// ends and its window shows the Xvnc screen; turning discovery off hides the entry and clears its
// image, and turning it on again finds the server again.

#include "AvahiBackend.h"
#include "AvahiDaemon.h"
#include "AvahiPublication.h"
#include "ConnectionController.h"
#include "ConnectionTestSupport.h"
#include "ConnectionsController.h"
#include "CountingBeeper.h"
#include "HostListWindow.h"
#include "ImageComparison.h"
#include "LiveConnectionControllers.h"
#include "MainInterface.h"
#include "PreferenceKeys.h"
#include "ProgramSearch.h"
#include "QBXDragArrayController.h"
#include "RecordingEngineApplication.h"
#include "ScopedEnvironment.h"
#include "ScratchFolder.h"
#include "ScriptedAlertPresenter.h"
#include "SkiffOpenGLView.h"
#include "SkiffWindow.h"
#include "SkiffWindowList.h"
#include "SystemBusSession.h"
#include "WindowPixels.h"
#include "XDisplayClients.h"
#include "XvncWithPassword.h"

#include "ui_HostListWindow.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace teleskiff {
namespace {

using platform::plist::Value;

// Stored under bonjourConnectionActionIndex to select the auto-connect action for discovered
// servers.
constexpr int autoconnectIndex = 1;  // in the shipped "bonjourconnectionactions"

// Fixture: a ConnectionsController over the main interface, with a real avahi backend, a recording
// application and a scripted alert presenter, and a host list seeded with one loopback entry
// "alpha" on port 5999.
class DiscoveryPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test is skipped when no system bus session is available, before any object is built.
        if (auto reason = platform::bonjour::SystemBusSession::unavailableReason()) GTEST_SKIP() << *reason;
        preferences.setValue(PreferenceKeys::hostList, platform::plist::Array{loopbackHostSettings("alpha", 5999)});
        interface = std::make_unique<MainInterface>(preferences);
        controller = std::make_unique<ConnectionsController>(*interface, preferences, application, beeper, alerts, avahi,
                                                             portMapper, &listenOnLoopbackPort);
        daemon = std::make_unique<platform::bonjour::AvahiDaemon>();
    }

    // Every live connection must end before the controller and interface are destroyed.
    void TearDown() override {
        LiveConnectionControllers::disconnectAll();
        EXPECT_TRUE(waitUntil([] { return LiveConnectionControllers::count() == 0; }));
        controller.reset();
        interface.reset();
        // The keys the tests set are removed, because the store comes by reference from
        // connectionTestPreferences() and is not owned by the fixture.
        for (const char* key : {PreferenceKeys::hostList, PreferenceKeys::bonjourDisabled,
                                PreferenceKeys::bonjourConnectionActionIndex})
            preferences.removeValue(key);
    }

    QBXDragArrayController& hosts() const { return interface->hostArrayController(); }

    // The entry discovery made for the daemon's host, with the port unless it is 5900.
    HostEntryHandle discovered(std::uint16_t port) const {
        // Matches bonjourName against the daemon's host name, a colon and the port, for example
        // "<host>:5905"; returns nullptr while no entry has it.
        const Value name(std::string(platform::bonjour::AvahiDaemon::hostName) + ":" + std::to_string(port));
        for (const HostEntryHandle& entry : hosts().contentObjects())
            if (entry->value(PreferenceKeys::bonjourName) == name) return entry;
        return nullptr;
    }

    // stateHome is declared before the application and controllers, so the variable is set before
    // they are built and restored only after they are gone.
    platform::Defaults& preferences = connectionTestPreferences();
    const platform::testpeers::ScratchFolder scratch;
    // The crash check finds no report: no alert waits.
    const ScopedEnvironment stateHome{"XDG_STATE_HOME", scratch.path().string()};
    RecordingEngineApplication application;
    CountingBeeper beeper;
    testing::ScriptedAlertPresenter alerts;
    // Held by pointer so SetUp creates it only after the skip check has passed.
    std::unique_ptr<platform::bonjour::AvahiDaemon> daemon;
    platform::bonjour::AvahiBackend avahi;
    platform::portmap::PortMapper portMapper{loopbackPortMapping()};
    std::unique_ptr<MainInterface> interface;
    std::unique_ptr<ConnectionsController> controller;
};

TEST_F(DiscoveryPeerTest, AServerFoundDuringAnEditIsConnectedWhenTheEditEndsAndShowsItsScreen) {
    // Needs a VNC X server and the X tools used to paint and grab its screen; if any is missing,
    // the test is skipped.
    for (const char* program : {"Xvnc", "vncpasswd", "xsetroot", "xwd"}) {
        if (!platform::testpeers::findProgram(program)) GTEST_SKIP() << program << " is not installed";
    }
    // Auto-connect means a discovered server connects without a panel, which is checked below.
    preferences.setValue(PreferenceKeys::bonjourConnectionActionIndex, autoconnectIndex);
    const XvncWithPassword xvnc(scratch.path(), "320x240");
    XDisplayClients remote(xvnc.displayName(), scratch.path());
    // Paints the root window with a two-colour pattern, so the window comparison checks real
    // content.
    remote.run({"xsetroot", "-mod", "3", "5", "-fg", "#c04020", "-bg", "#2060a0"});
    // The recording application answers with the VNC password when asked for one.
    application.answerWithPassword(XvncWithPassword::password);
    HostListWindow& window = interface->serverListWindow();
    window.show();
    // Selecting the first entry and typing into its name field opens an edit that is still running
    // when discovery starts.
    hosts().setSelectedObjects({hosts().contentObjects().front()});
    QTest::keyClicks(window.ui().nameField, " edited");
    ASSERT_TRUE(hosts().isEditing());
    // Launching starts discovery while the edit is still open.
    controller->applicationDidFinishLaunching();

    platform::bonjour::AvahiPublication publication("Office screen", "_rfb._tcp", xvnc.port());
    // During the edit the found server is only held: one object waits and no connection starts.
    ASSERT_TRUE(waitUntil([&] { return hosts().heldObjects().size() == 1; })) << daemon->logText();
    EXPECT_EQ(LiveConnectionControllers::count(), 0U);

    // Return ends the edit; the held server then becomes an entry and connects.
    QTest::keyClick(window.ui().nameField, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !SkiffWindowList::shared().windows().empty(); })) << xvnc.logText();
    ASSERT_FALSE(application.requests().empty());
    // showPanel is false because auto-connect made the connection without asking.
    EXPECT_FALSE(application.requests().front().showPanel);
    const HostEntryHandle entry = discovered(xvnc.port());
    ASSERT_NE(entry, nullptr);
    // The entry lists the daemon's ".local" name and the loopback address.
    EXPECT_EQ(entry->value(PreferenceKeys::networkAddresses), Value(std::string(platform::bonjour::AvahiDaemon::hostName) +
                                                                    ".local, 127.0.0.1"));
    SkiffOpenGLView* view = SkiffWindowList::shared().windows().front()->contentView();
    ASSERT_NE(view, nullptr);
    std::string description;
    EXPECT_TRUE(waitUntil([&] {
        // Compares the window's 320x240 pixels with a grab of the remote screen at tolerance 0,
        // retrying until they match or waitUntil gives up.
        const ImageComparison comparison(windowPixels(*view, 320, 240), remote.grab(), 0);
        description = comparison.description();
        return comparison.matches();
    })) << description;
}

TEST_F(DiscoveryPeerTest, TurningDiscoveryOffHidesTheEntryAndClearsItsImageAndOnAgainFindsTheServer) {
    // Nothing needs to listen on this port; discovery alone must create the entry and give it an
    // image.
    constexpr std::uint16_t port = 5905;
    controller->applicationDidFinishLaunching();
    platform::bonjour::AvahiPublication publication("Office screen", "_rfb._tcp", port);
    ASSERT_TRUE(waitUntil([&] { return discovered(port) && discovered(port)->contains(PreferenceKeys::connectionImage); }))
        << daemon->logText();
    const HostEntryHandle entry = discovered(port);
    // Two arranged entries: the seeded "alpha" and the discovered server.
    EXPECT_EQ(hosts().arrangedObjects().size(), 2U);

    // Turning discovery off through the preference must drop the entry from the arranged list and
    // remove its connectionImage, while the same entry object is kept.
    preferences.setValue(PreferenceKeys::bonjourDisabled, true);
    ASSERT_TRUE(waitUntil([&] { return !entry->contains(PreferenceKeys::connectionImage); }));
    EXPECT_EQ(hosts().arrangedObjects().size(), 1U);

    preferences.setValue(PreferenceKeys::bonjourDisabled, false);
    EXPECT_TRUE(waitUntil([&] { return entry->contains(PreferenceKeys::connectionImage); }));
    EXPECT_EQ(hosts().arrangedObjects().size(), 2U);
    // Two content objects after turning discovery back on show that the returning server reused
    // its entry rather than adding another.
    EXPECT_EQ(hosts().contentObjects().size(), 2U);
}

}  // namespace
}  // namespace teleskiff
