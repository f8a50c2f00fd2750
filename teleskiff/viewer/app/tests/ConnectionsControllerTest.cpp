// The application controller, offscreen: the connect command with and without Alt against Xvnc,
// its beeps and log lines, a host that cannot be resolved, discovery's autoconnect choice, and
// the launch's preferences and discovery over a scripted daemon.

#include "BoundEditor.h"
#include "ConnectionController.h"
#include "ConnectionTestSupport.h"
#include "ConnectionsController.h"
#include "ConnectionsControllerRig.h"
#include "CountingBeeper.h"
#include "LiveConnectionControllers.h"
#include "LogCapture.h"
#include "LoggedMessages.h"
#include "LoopbackPorts.h"
#include "MainInterface.h"
#include "NotificationCenter.h"
#include "PreferenceKeys.h"
#include "ProgramSearch.h"
#include "QBXDragArrayController.h"
#include "RecordingEngineApplication.h"
#include "ScriptedDiscoveryBackend.h"
#include "ScopedEnvironment.h"
#include "ScratchFolder.h"
#include "ScriptedAlertPresenter.h"
#include "XvncWithPassword.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

namespace teleskiff {
namespace {

using platform::plist::Array;
using platform::plist::Dictionary;
using platform::plist::Value;

bool anyLoggedStartsWith(const platform::LogCapture& log, const std::string& start) {
    const std::vector<std::string> messages = loggedMessages(log);
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& message) { return message.rfind(start, 0) == 0; });
}

// Each test starts with the saved host-list preference removed. Each test ends by disconnecting
// every live connection and waiting until none is left, so no connection outlives its test.
class ConnectionsControllerTest : public ::testing::Test, protected ConnectionsControllerRig {
protected:
    void SetUp() override { preferences.removeValue(PreferenceKeys::hostList); }

    void TearDown() override {
        LiveConnectionControllers::disconnectAll();
        EXPECT_TRUE(waitUntil([] { return LiveConnectionControllers::count() == 0; }));
    }

    // Puts the entry in the array controller the connect command picks its selection from.
    HostEntryHandle addHost(Dictionary values) {
        const HostEntryHandle entry = HostEntry::make(std::move(values));
        interface.hostArrayController().addObject(entry);
        return entry;
    }

    // A host on a port nothing listens on: its connection fails at once.
    HostEntryHandle addUnreachableHost(Dictionary more = {}) {
        return addHost(loopbackHostSettings("unreachable", platform::testpeers::freeLoopbackPort(), std::move(more)));
    }

};

// ---- the connect command ----------------------------------------------------------------------

struct ConnectCase {
    // The modifiers held while clicking, and whether the engine's first request should ask for the
    // panel.
    const char* name;
    Qt::KeyboardModifiers held;
    bool panelAsked;
};

// Lets gtest print a case by its name in failure messages instead of as raw bytes.
void PrintTo(const ConnectCase& value, std::ostream* out) { *out << value.name; }

class ConnectCommandTest : public ConnectionsControllerTest, public ::testing::WithParamInterface<ConnectCase> {};

// Skips unless both Xvnc and vncpasswd are found. The scripted application answers the login with
// the server's real password, so the connection gets as far as the engine request this test reads.
TEST_P(ConnectCommandTest, AltAsksForThePanelAndTheLogNamesTheHost) {
    for (const char* program : {"Xvnc", "vncpasswd"}) {
        if (!platform::testpeers::findProgram(program)) GTEST_SKIP() << program << " is not installed";
    }
    const platform::testpeers::ScratchFolder scratch;
    const XvncWithPassword xvnc(scratch.path(), "320x240");
    application.answerWithPassword(XvncWithPassword::password);
    const HostEntryHandle entry = addHost(loopbackHostSettings("office", xvnc.port()));
    interface.hostArrayController().setSelectedObjects({entry});
    const platform::LogCapture log;

    // The modifiers go straight to the controller; no key events are sent.
    controller.connectClicked(GetParam().held);

    // Read right after the call, before any event loop runs, so connectClicked itself must set
    // this status.
    EXPECT_EQ(entry->value(PreferenceKeys::connectionStatus), Value(-2));
    ASSERT_TRUE(waitUntil([&] { return !application.requests().empty(); })) << xvnc.logText();
    EXPECT_EQ(application.requests()[0].showPanel, GetParam().panelAsked);
    EXPECT_TRUE(wasLogged(log, "will connect to:office 127.0.0.1"));
    // The silent flag is the opposite of the panel request: Alt gives "No", and the other rows
    // give "Yes".
    EXPECT_TRUE(wasLogged(log, std::string("connecting to host:127.0.0.1 silent:") + (GetParam().panelAsked ? "No" : "Yes")));
    EXPECT_EQ(beeper.beeps(), 0);
}

// The Shift row shows that only Alt asks for the panel, not any held modifier. The name generator
// turns each row into a test name such as Keys/ConnectCommandTest.Alt/...
INSTANTIATE_TEST_SUITE_P(Keys, ConnectCommandTest,
                         ::testing::Values(ConnectCase{"NoKeys", Qt::NoModifier, false},
                                         ConnectCase{"Alt", Qt::AltModifier, true},
                                         ConnectCase{"Shift", Qt::ShiftModifier, false}),
                         [](const ::testing::TestParamInfo<ConnectCase>& info) { return std::string(info.param.name); });

// An empty selection and a selection of two each cost one beep, so the count reaches 2. With no
// log line and no status on either entry, neither attempt started anything.
TEST_F(ConnectionsControllerTest, WithoutExactlyOneSelectedHostItBeepsAndLogsNothing) {
    const HostEntryHandle first = addUnreachableHost();
    const HostEntryHandle second = addUnreachableHost();
    const platform::LogCapture log;

    interface.hostArrayController().setSelectedObjects({});
    controller.connectClicked(Qt::NoModifier);
    EXPECT_EQ(beeper.beeps(), 1);
    interface.hostArrayController().setSelectedObjects({first, second});
    controller.connectClicked(Qt::NoModifier);
    EXPECT_EQ(beeper.beeps(), 2);

    EXPECT_TRUE(loggedMessages(log).empty()) << ::testing::PrintToString(loggedMessages(log));
    EXPECT_FALSE(first->contains(PreferenceKeys::connectionStatus));
    EXPECT_FALSE(second->contains(PreferenceKeys::connectionStatus));
}

// The unresolvable host is tried twice. Each try logs its own "connecting to host:" line, for 2 in
// all, and each leaves no status key behind. The second try is therefore not turned away as a host
// already connecting.
TEST_F(ConnectionsControllerTest, HostThatCannotBeResolvedIsIdleAtOnceAndCanBeTriedAgain) {
    const HostEntryHandle entry = addHost({{PreferenceKeys::hostName, "nowhere"}});
    interface.hostArrayController().setSelectedObjects({entry});
    const platform::LogCapture log;

    for (int attempt = 0; attempt < 2; ++attempt) {
        controller.connectClicked(Qt::NoModifier);
        EXPECT_EQ(entry->value(PreferenceKeys::connectionStatusText), Value(ConnectionsController::cantResolveText));
        EXPECT_FALSE(entry->contains(PreferenceKeys::connectionStatus));
    }
    const std::vector<std::string> messages = loggedMessages(log);
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& message) { return message.rfind("connecting to host:", 0) == 0; }),
              2);
}

// Seeded with the same status -2 that a started connection shows. The click then logs no
// connection line and creates no live controller.
TEST_F(ConnectionsControllerTest, HostThatIsConnectingIsNotConnectedAgain) {
    const HostEntryHandle entry = addUnreachableHost({{PreferenceKeys::connectionStatus, -2}});
    interface.hostArrayController().setSelectedObjects({entry});
    const platform::LogCapture log;

    controller.connectClicked(Qt::NoModifier);

    EXPECT_FALSE(anyLoggedStartsWith(log, "connecting to host:"));
    EXPECT_EQ(LiveConnectionControllers::count(), 0U);
}

// ---- failures ---------------------------------------------------------------------------------

struct FailureCase {
    const char* name;
    bool passwordServer;        // else nothing listens on the port
    const char* addresses;      // null: 127.0.0.1
    // Expected word for word both as the host's status text and as the alert's informative text.
    const char* reason;
};

void PrintTo(const FailureCase& value, std::ostream* out) { *out << value.name; }

class ConnectionFailureTest : public ConnectionsControllerTest, public ::testing::WithParamInterface<FailureCase> {};

// The reason reaches where the user looks: the host's status in the list and an alert. A name
// with an empty label is refused by the resolver itself, with no name server asked.
TEST_P(ConnectionFailureTest, ShowsItsReasonInTheHostListAndAnAlert) {
    // Skips without Xvnc. The port starts as a free one with no listener, and is replaced by the
    // server's port only in the password row.
    const FailureCase& failure = GetParam();
    if (!platform::testpeers::findProgram("Xvnc")) GTEST_SKIP() << "Xvnc is not installed";
    const platform::testpeers::ScratchFolder scratch;
    std::unique_ptr<XvncWithPassword> xvnc;
    std::uint16_t port = platform::testpeers::freeLoopbackPort();
    if (failure.passwordServer) {
        xvnc = std::make_unique<XvncWithPassword>(scratch.path(), "320x240");
        port = xvnc->port();
        // One wrong password is queued for each attempt the controller allows, so every retry gets
        // an answer and none of them logs in.
        for (int attempt = 0; attempt < ConnectionController::maximumAttempts; ++attempt)
            application.answerWithPassword("wrong");
    }
    Dictionary settings = loopbackHostSettings("office", port);
    // Overrides the address that loopbackHostSettings put in, leaving the port as it is.
    if (failure.addresses != nullptr) settings.insert_or_assign(PreferenceKeys::networkAddresses, failure.addresses);
    const HostEntryHandle entry = addHost(std::move(settings));
    interface.hostArrayController().setSelectedObjects({entry});
    // Queued before connecting, so the failure alert is answered with its first button as soon as
    // it is shown.
    alerts.answerNextWith(QBXAlert::firstButton);

    controller.connectClicked(Qt::NoModifier);

    ASSERT_TRUE(waitUntil([&] { return !alerts.shown().empty(); }));
    EXPECT_EQ(entry->value(PreferenceKeys::connectionStatusText), Value(failure.reason));
    // After the failure the status key is gone, so the host can be connected again.
    EXPECT_FALSE(entry->contains(PreferenceKeys::connectionStatus));
    const QBXAlert& alert = alerts.shown().front();
    EXPECT_EQ(alert.messageText, "Could not connect to office.");
    EXPECT_EQ(alert.informativeText, failure.reason);
    EXPECT_EQ(alert.buttonTitles, QStringList{"OK"});
}

// RefusedPort reaches a free loopback port with nothing listening. RefusedPassword meets Xvnc with
// wrong passwords. UnresolvableName keeps the port but swaps the address for a name with an empty
// label.
INSTANTIATE_TEST_SUITE_P(
    Reasons, ConnectionFailureTest,
    ::testing::Values(FailureCase{"RefusedPassword", true, nullptr, "Authentication failed (Authentication failure)"},
                      FailureCase{"RefusedPort", false, nullptr, "Connection refused"},
                      FailureCase{"UnresolvableName", false, "nowhere..invalid", "Could not resolve host"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Cancelling the login, or ending the connection, is the user's own doing: no alert.
TEST_F(ConnectionsControllerTest, CancelledLoginEndsClosedWithoutAnAlert) {
    // Skips without Xvnc. The scripted application cancels the password request instead of
    // answering it.
    if (!platform::testpeers::findProgram("Xvnc")) GTEST_SKIP() << "Xvnc is not installed";
    const platform::testpeers::ScratchFolder scratch;
    const XvncWithPassword xvnc(scratch.path(), "320x240");
    application.answerWithCancel();
    const HostEntryHandle entry = addHost(loopbackHostSettings("office", xvnc.port()));
    interface.hostArrayController().setSelectedObjects({entry});

    controller.connectClicked(Qt::NoModifier);

    // Waits both for the login request and for the connection to be gone, so the cancel has been
    // acted on.
    ASSERT_TRUE(waitUntil([&] { return !application.requests().empty() && LiveConnectionControllers::count() == 0; }));
    // One more pass of the event loop lets work posted while the connection ended run before the
    // status text and the alerts are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(entry->value(PreferenceKeys::connectionStatusText), Value(ConnectionController::closedText));
    EXPECT_TRUE(alerts.shown().empty());
}

// ---- autoconnect ------------------------------------------------------------------------------

struct AutoconnectCase {
    const char* name;
    Dictionary entry;       // beside the address
    Dictionary preferences;  // the two action indexes; absent ones are removed
    bool decides;            // the action is "Autoconnect"
    bool connects;
};

void PrintTo(const AutoconnectCase& value, std::ostream* out) { *out << value.name; }

// Each row's index preferences are copied in or removed, so a value from an earlier row cannot
// decide a later one. TearDown removes all four keys again.
class AutoconnectTest : public ConnectionsControllerTest, public ::testing::WithParamInterface<AutoconnectCase> {
protected:
    void SetUp() override {
        ConnectionsControllerTest::SetUp();
        // Each list has "Autoconnect" at a place of its own, so the row shows which list and
        // which index decided.
        preferences.setValue("global.bonjourconnectionactions", Array{"Autoconnect", "Do nothing", "Autoconnect"});
        preferences.setValue("global.panelcastconnectionactions", Array{"Do nothing", "Autoconnect"});
        for (const char* key : {PreferenceKeys::bonjourConnectionActionIndex, PreferenceKeys::panelcastConnectionActionIndex}) {
            const auto value = GetParam().preferences.find(key);
            if (value == GetParam().preferences.end()) {
                preferences.removeValue(key);
            } else {
                preferences.setValue(key, value->second);
            }
        }
    }

    void TearDown() override {
        ConnectionsControllerTest::TearDown();
        for (const char* key : {"global.bonjourconnectionactions", "global.panelcastconnectionactions",
                                PreferenceKeys::bonjourConnectionActionIndex, PreferenceKeys::panelcastConnectionActionIndex})
            preferences.removeValue(key);
    }
};

// The host is unreachable, so any connection that starts fails at once. The notification carries a
// raw pointer to the entry. processEvents lets any queued handling run before the log is read.
TEST_P(AutoconnectTest, DiscoveredServerIsConnectedOnlyWhenItsActionSaysSo) {
    const HostEntryHandle entry = addUnreachableHost(GetParam().entry);
    const platform::LogCapture log;

    platform::NotificationCenter::defaultCenter().post(ConnectionsController::QBXBonjourDetectedAvailableServerNotification,
                                                       entry.get());
    QCoreApplication::processEvents();

    // "Decides" and "connects" are checked apart. A connection here must be the silent kind, with
    // no panel.
    EXPECT_EQ(wasLogged(log, "autoconnecting."), GetParam().decides);
    EXPECT_EQ(anyLoggedStartsWith(log, "connecting to host:127.0.0.1 silent:Yes"), GetParam().connects);
}

// Traced through the lists from SetUp. EntrysOwnIndexOfDoNothing: the entry's 1 is "Do nothing",
// which beats the preference's 0, "Autoconnect". PanelcastPreference: type 2 reads the panelcast
// list, where 1 is "Autoconnect". PanelcastPreferenceOfDoNothing: panelcast 0 is "Do nothing" even
// though bonjour 0 is "Autoconnect". IndexOutOfRange: 3 is past the three-item list.
// EntryAlreadyConnecting decides but does not connect again.
INSTANTIATE_TEST_SUITE_P(
    Rows, AutoconnectTest,
    ::testing::Values(
        AutoconnectCase{"PanelcastEntrysOwnIndexWins",
                        {{PreferenceKeys::connectionType, 2}, {PreferenceKeys::bonjourConnectionActionIndex, 2}},
                        {{PreferenceKeys::panelcastConnectionActionIndex, 0}},
                        true, true},
        AutoconnectCase{"EntrysOwnIndexOfDoNothing",
                        {{PreferenceKeys::bonjourConnectionActionIndex, 1}},
                        {{PreferenceKeys::bonjourConnectionActionIndex, 0}},
                        false, false},
        AutoconnectCase{"PanelcastPreference", {{PreferenceKeys::connectionType, 2}}, {{PreferenceKeys::panelcastConnectionActionIndex, 1}}, true, true},
        AutoconnectCase{"PanelcastPreferenceOfDoNothing",
                        {{PreferenceKeys::connectionType, 2}},
                        {{PreferenceKeys::panelcastConnectionActionIndex, 0}, {PreferenceKeys::bonjourConnectionActionIndex, 0}},
                        false, false},
        AutoconnectCase{"BonjourPreference", {}, {{PreferenceKeys::bonjourConnectionActionIndex, 2}}, true, true},
        AutoconnectCase{"AbsentPreferenceIsIndexZero", {}, {}, true, true},
        AutoconnectCase{"IndexOutOfRange", {}, {{PreferenceKeys::bonjourConnectionActionIndex, 3}}, false, false},
        AutoconnectCase{"NegativeIndex", {{PreferenceKeys::bonjourConnectionActionIndex, -1}}, {}, false, false},
        AutoconnectCase{"EntryAlreadyConnecting", {{PreferenceKeys::connectionStatus, -2}}, {}, true, false}),
    [](const ::testing::TestParamInfo<AutoconnectCase>& info) { return std::string(info.param.name); });

// ---- launch, preferences and discovery ---------------------------------------------------------

const platform::bonjour::ServiceInstance officeScreen{{"Office screen", "_rfb._tcp", "local"}, 1,
                                                       platform::bonjour::IpProtocol::IPv4};

// Named "localhost", which the resolver answers from the hosts file: a connection that tries the
// name after the address never asks the network.
platform::bonjour::ResolvedService officeOn(std::uint16_t port) {
    platform::bonjour::ResolvedAddress loopback{AF_INET, std::vector<std::uint8_t>(4), port, {}};
    inet_pton(AF_INET, "127.0.0.1", loopback.bytes.data());
    return {"localhost", {loopback}, {}};
}

// commitEditing does nothing. The object serves only as the editor passed to objectDidBeginEditing
// and objectDidEndEditing.
class Editor : public BoundEditor {
public:
    void commitEditing() override {}
};

// bonjourDisabled is removed before each test, so discovery starts out allowed. TearDown removes
// every key these tests set.
class LaunchTest : public ConnectionsControllerTest {
protected:
    void SetUp() override {
        ConnectionsControllerTest::SetUp();
        preferences.removeValue(PreferenceKeys::bonjourDisabled);
    }

    void TearDown() override {
        ConnectionsControllerTest::TearDown();
        for (const char* key : {PreferenceKeys::bonjourDisabled, PreferenceKeys::bonjourConnectionActionIndex,
                                PreferenceKeys::allowReverseConnection, PreferenceKeys::allowReversePortMapping})
            preferences.removeValue(key);
    }

    // The service types the scripted daemon is browsing right now; it is empty when discovery is
    // stopped.
    std::vector<std::string> browsing() const { return discovery.browsedTypes(); }

    // The crash check finds no report: no alert waits.
    const platform::testpeers::ScratchFolder stateHome;
    // Declared after stateHome, so the folder exists before the variable points at it. The
    // variable is restored when the fixture is destroyed.
    const ScopedEnvironment stateHomeVariable{"XDG_STATE_HOME", stateHome.path().string()};
    // Compared with ==, so the order of the types matters as well as their content.
    const std::vector<std::string> bothTypes{"_rfb._tcp", "_vnc._tcp"};
    // The keys whose handlers ran; the handlers live as long as the controller.
    std::vector<std::string> handled;
};

// setupBonjour before launch creates no detector and starts no browsing. Launch browses both
// types. Later changes to bonjourDisabled are waited for rather than checked at once.
TEST_F(LaunchTest, NoDiscoveryBeforeLaunchThenAsBonjourdisabledSaysFromLaunchOn) {
    controller.setupBonjour();
    EXPECT_EQ(controller.bonjourDetector(), nullptr);
    EXPECT_TRUE(browsing().empty());

    controller.applicationDidFinishLaunching();
    EXPECT_EQ(browsing(), bothTypes);

    preferences.setValue(PreferenceKeys::bonjourDisabled, true);
    EXPECT_TRUE(waitUntil([&] { return browsing().empty(); }));
    preferences.setValue(PreferenceKeys::bonjourDisabled, false);
    EXPECT_TRUE(waitUntil([&] { return browsing() == bothTypes; }));
}

// Launching while disabled still creates the detector, but it does not browse until the preference
// turns discovery back on.
TEST_F(LaunchTest, DisabledAtLaunchDiscoveryWaitsForThePreference) {
    preferences.setValue(PreferenceKeys::bonjourDisabled, true);
    controller.applicationDidFinishLaunching();
    ASSERT_NE(controller.bonjourDetector(), nullptr);
    EXPECT_TRUE(browsing().empty());

    preferences.setValue(PreferenceKeys::bonjourDisabled, false);
    EXPECT_TRUE(waitUntil([&] { return browsing() == bothTypes; }));
}

// Handlers are registered before launch. A change before launch runs none of them, even after the
// event loop has had a turn. After launch the two followed keys run their handlers in the order
// they changed. smartZoomEnabled has no handler, so the count stays at 2. It is removed at the end
// because TearDown does not remove it.
TEST_F(LaunchTest, EachFollowedPreferenceRunsItsHandlerFromLaunchOn) {
    for (const char* key : {PreferenceKeys::allowReverseConnection, PreferenceKeys::allowReversePortMapping}) {
        controller.setPreferenceHandler(key, [this, key] { handled.push_back(key); });
    }
    preferences.setValue(PreferenceKeys::allowReverseConnection, true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(handled.empty());

    controller.applicationDidFinishLaunching();
    preferences.setValue(PreferenceKeys::allowReverseConnection, false);
    preferences.setValue(PreferenceKeys::allowReversePortMapping, true);
    preferences.setValue(PreferenceKeys::smartZoomEnabled, false);
    EXPECT_TRUE(waitUntil([&] { return handled.size() == 2; }));
    EXPECT_EQ(handled, (std::vector<std::string>{PreferenceKeys::allowReverseConnection,
                                                 PreferenceKeys::allowReversePortMapping}));
    preferences.removeValue(PreferenceKeys::smartZoomEnabled);
}

// An announced and answered service gives one listed entry with an image. Turning discovery off
// hides the entry from the arranged list, but it stays in the content and only loses its image.
TEST_F(LaunchTest, TurningDiscoveryOffHidesDiscoveredEntriesAndClearsTheirImages) {
    controller.applicationDidFinishLaunching();
    discovery.announce(officeScreen);
    discovery.answer(officeScreen, officeOn(5900));
    QBXDragArrayController& hosts = interface.hostArrayController();
    ASSERT_EQ(hosts.arrangedObjects().size(), 1U);
    const HostEntryHandle entry = hosts.arrangedObjects().front();
    EXPECT_TRUE(entry->contains(PreferenceKeys::connectionImage));

    preferences.setValue(PreferenceKeys::bonjourDisabled, true);
    EXPECT_TRUE(waitUntil([&] { return hosts.arrangedObjects().empty(); }));
    EXPECT_FALSE(entry->contains(PreferenceKeys::connectionImage));
    EXPECT_EQ(hosts.contentObjects(), std::vector<HostEntryHandle>{entry});
}

// The quit check answers true. By the time it returns, browsing has stopped and the discovered
// entry's image has been cleared.
TEST_F(LaunchTest, QuitStopsDiscovery) {
    controller.applicationDidFinishLaunching();
    discovery.announce(officeScreen);
    discovery.answer(officeScreen, officeOn(5900));
    const HostEntryHandle entry = interface.hostArrayController().contentObjects().at(0);

    EXPECT_TRUE(controller.applicationWillTerminate());

    EXPECT_TRUE(browsing().empty());
    EXPECT_FALSE(entry->contains(PreferenceKeys::connectionImage));
}

// A server found while an entry is being edited is connected once its entry is in the list.
TEST_F(LaunchTest, AutoconnectOfAServerFoundDuringAnEditWaitsForTheEditsEnd) {
    preferences.setValue(PreferenceKeys::bonjourConnectionActionIndex, 1);  // "Autoconnect"
    controller.applicationDidFinishLaunching();
    Editor editor;
    // While an edit is open, a found server is not added to the content and is not autoconnected.
    interface.hostArrayController().objectDidBeginEditing(&editor);
    const platform::LogCapture log;
    const std::uint16_t nobodyListens = platform::testpeers::freeLoopbackPort();

    discovery.announce(officeScreen);
    discovery.answer(officeScreen, officeOn(nobodyListens));
    QCoreApplication::processEvents();
    EXPECT_FALSE(wasLogged(log, "autoconnecting."));
    EXPECT_TRUE(interface.hostArrayController().contentObjects().empty());

    interface.hostArrayController().objectDidEndEditing(&editor);
    QCoreApplication::processEvents();
    EXPECT_TRUE(wasLogged(log, "autoconnecting."));
    EXPECT_TRUE(wasLogged(log, "connecting to host:localhost, 127.0.0.1 silent:Yes"))
        << ::testing::PrintToString(loggedMessages(log));
}

}  // namespace
}  // namespace teleskiff
