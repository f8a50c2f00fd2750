// Reverse connections end to end on the test's own X display: Xvnc servers asking for a VNC
// password connect to the controller's loopback listener (vncconfig -connect), and the
// incoming-connection panel is answered as a user would. What the panel offers, what Accept does
// to the host list and which host's settings the connection takes, where a saved login goes,
// the ways a refused connection closes (which Xvnc logs) with the next server waiting behind
// it, and answers given after reverse connections were switched off.

#include "HostSettingsKeys.h"
#include "IncomingConnectionPanel.h"
#include "LiveConnectionControllers.h"
#include "LogCapture.h"
#include "LoggedMessages.h"
#include "PanelDriver.h"
#include "PreferenceKeys.h"
#include "ProgramSearch.h"
#include "QBXDragArrayController.h"
#include "QBXKeyChainPassword.h"
#include "QBXPanelWindow.h"
#include "QBXPasswordPanel.h"
#include "ReverseConnectionFixture.h"
#include "ScratchFolder.h"
#include "SecretServiceSession.h"
#include "SkiffWindowList.h"
#include "ViewerEngineApplication.h"
#include "XvncWithPassword.h"

#include "ui_IncomingConnectionPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using platform::plist::Value;

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class ReverseConnectionPeerTest : public ReverseConnectionFixture {
protected:
    void SetUp() override {
        for (const char* program : {"Xvnc", "vncpasswd", "vncconfig"}) {
            if (!platform::testpeers::findProgram(program)) GTEST_SKIP() << program << " is not installed";
        }
        ReverseConnectionFixture::SetUp();
    }

    // A server of its own in a folder of its own; it asks for XvncWithPassword::password.
    std::unique_ptr<XvncWithPassword> startServer() {
        const std::filesystem::path folder = scratch.path() / std::to_string(++servers_);
        std::filesystem::create_directories(folder);
        return std::make_unique<XvncWithPassword>(folder, "320x240");
    }

    // Xvnc's line when the reverse connection it made to our listener is closed. (It logs its
    // start-up readiness check the same way, with another port.)
    std::string closedByViewer() const { return "Connections: closed: 127.0.0.1::" + std::to_string(reversePort); }

    std::string peerShown() const { return panel().ui().peerLabel->text().toStdString(); }

    std::vector<std::string> hostChoices() const {
        std::vector<std::string> titles;
        QComboBox* hosts = interface.incomingConnectionHostlist();
        for (int row = 0; row < hosts->count(); ++row) titles.push_back(hosts->itemText(row).toStdString());
        return titles;
    }

    static bool connectionWindowShown() { return !SkiffWindowList::shared().windows().empty(); }

    static bool marked(const HostEntryHandle& entry) {
        return entry->value(PreferenceKeys::defaultReverseHost) == Value("1");
    }

    // The stored list, in order: whether each entry carries the mark.
    std::vector<bool> storedMarks() const {
        std::vector<bool> marks;
        for (const Value& stored : preferences.arrayForKey(PreferenceKeys::hostList))
            marks.push_back(stored.find(PreferenceKeys::defaultReverseHost) != nullptr);
        return marks;
    }

    platform::testpeers::ScratchFolder scratch;

private:
    int servers_ = 0;
};

// ---- the panel ----------------------------------------------------------------------------------

TEST_F(ReverseConnectionPeerTest, PanelNamesThePeerAndPreselectsTheLastDefaultHost) {
    addHost("Alpha", "192.0.2.1", 5901);
    addHost("Beta", "192.0.2.2", 5901, {{PreferenceKeys::defaultReverseHost, "1"}});
    addHost("Gamma", "192.0.2.3", 5901, {{PreferenceKeys::defaultReverseHost, "1"}});
    addHost("Delta", "192.0.2.4", 5901);
    const std::unique_ptr<XvncWithPassword> server = startServer();

    server->connectTo(reversePort);

    ASSERT_TRUE(waitForPanel()) << server->logText();
    EXPECT_EQ(peerShown(), "127.0.0.1");
    EXPECT_EQ(hostChoices(), (std::vector<std::string>{"Alpha", "Beta", "Gamma", "Delta"}));
    EXPECT_EQ(interface.incomingConnectionHostlist()->currentText().toStdString(), "Gamma");
    // The X server hands the keyboard over a moment later.
    EXPECT_TRUE(waitUntil([&] { return panel().isActiveWindow(); }));
}

TEST_F(ReverseConnectionPeerTest, AcceptWithTheSwitchMarksEveryEntryOfThatNameAndConnectsWithTheFirst) {
    const HostEntryHandle first = addHost("Office", "127.0.0.1", 5911);
    const HostEntryHandle lab = addHost("Lab", "127.0.0.1", 5912, {{PreferenceKeys::defaultReverseHost, "1"}});
    const HostEntryHandle second = addHost("Office", "127.0.0.1", 5913);
    application.answerWithPassword(XvncWithPassword::password);
    const std::unique_ptr<XvncWithPassword> server = startServer();
    server->connectTo(reversePort);
    ASSERT_TRUE(waitForPanel()) << server->logText();
    EXPECT_EQ(interface.incomingConnectionHostlist()->currentIndex(), 1);
    const platform::LogCapture log;

    interface.incomingConnectionHostlist()->setCurrentIndex(0);
    interface.incomingConnectionDefaultSwitch()->setChecked(true);
    panel().acceptButton()->click();

    EXPECT_FALSE(panelShown());
    EXPECT_TRUE(marked(first));
    EXPECT_TRUE(marked(second));
    EXPECT_FALSE(lab->contains(PreferenceKeys::defaultReverseHost));
    EXPECT_EQ(storedMarks(), (std::vector<bool>{true, false, true}));
    const std::vector<std::string> messages = loggedMessages(log);
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& line) { return line.rfind("Setting value: {", 0) == 0; }),
              2)
        << ::testing::PrintToString(messages);
    ASSERT_TRUE(waitUntil([&] { return !application.requests().empty(); })) << server->logText();
    const RecordingEngineApplication::Request request = application.requests().front();
    EXPECT_EQ(request.itemName, "Office");
    EXPECT_EQ(request.destination.networkAddresses, "127.0.0.1");
    EXPECT_EQ(request.destination.portNumber, 5911);
    EXPECT_FALSE(request.showPanel);
    EXPECT_TRUE(waitUntil(connectionWindowShown)) << server->logText();
    // No list entry carries the connection's status.
    EXPECT_FALSE(first->contains(PreferenceKeys::connectionStatus));

    const std::unique_ptr<XvncWithPassword> next = startServer();
    next->connectTo(reversePort);
    ASSERT_TRUE(waitForPanel()) << next->logText();
    EXPECT_EQ(interface.incomingConnectionHostlist()->currentIndex(), 2);
}

TEST_F(ReverseConnectionPeerTest, AcceptWithTheSwitchOffLeavesTheMarksAsTheyWere) {
    const HostEntryHandle office = addHost("Office", "127.0.0.1", 5911);
    const HostEntryHandle lab = addHost("Lab", "127.0.0.1", 5912, {{PreferenceKeys::defaultReverseHost, "1"}});
    application.answerWithPassword(XvncWithPassword::password);
    const std::unique_ptr<XvncWithPassword> server = startServer();
    server->connectTo(reversePort);
    ASSERT_TRUE(waitForPanel()) << server->logText();

    interface.incomingConnectionHostlist()->setCurrentIndex(0);
    interface.incomingConnectionDefaultSwitch()->setChecked(false);
    panel().acceptButton()->click();

    ASSERT_TRUE(waitUntil([&] { return !application.requests().empty(); })) << server->logText();
    EXPECT_EQ(application.requests().front().itemName, "Office");
    EXPECT_FALSE(office->contains(PreferenceKeys::defaultReverseHost));
    EXPECT_TRUE(marked(lab));
    // The server goes with the test: stopped in the middle of the handshake, it would be a
    // failure the controller reports in an alert.
    EXPECT_TRUE(waitUntil(connectionWindowShown)) << server->logText();
}

// ---- refusing ---------------------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    std::function<void(IncomingConnectionPanel&)> answer;
};

void PrintTo(const RefusalCase& value, std::ostream* out) { *out << value.name; }

class ReverseConnectionRefusalTest : public ReverseConnectionPeerTest,
                                     public ::testing::WithParamInterface<RefusalCase> {};

// The second server connects while the panel shows the first, and waits in the listen queue.
TEST_P(ReverseConnectionRefusalTest, SocketClosesAndTheNextWaitingServerGetsThePanel) {
    const std::unique_ptr<XvncWithPassword> first = startServer();
    const std::unique_ptr<XvncWithPassword> second = startServer();
    first->connectTo(reversePort);
    ASSERT_TRUE(waitForPanel()) << first->logText();
    second->connectTo(reversePort);

    GetParam().answer(panel());

    EXPECT_FALSE(panelShown());
    EXPECT_TRUE(waitUntil([&] { return occurrences(first->logText(), closedByViewer()) == 1; })) << first->logText();
    ASSERT_TRUE(waitForPanel()) << second->logText();
    EXPECT_EQ(occurrences(second->logText(), closedByViewer()), 0U) << second->logText();
    panel().denyButton()->click();
    EXPECT_TRUE(waitUntil([&] { return occurrences(second->logText(), closedByViewer()) == 1; })) << second->logText();
    EXPECT_EQ(LiveConnectionControllers::count(), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ReverseConnectionRefusalTest,
    ::testing::Values(RefusalCase{"Deny", [](IncomingConnectionPanel& panel) { panel.denyButton()->click(); }},
                      RefusalCase{"CloseButton", [](IncomingConnectionPanel& panel) { panel.close(); }},
                      RefusalCase{"Escape", [](IncomingConnectionPanel& panel) { QTest::keyClick(&panel, Qt::Key_Escape); }},
                      // The host list is empty: there is no host whose settings it could take.
                      RefusalCase{"AcceptWithoutAStoredHost",
                                  [](IncomingConnectionPanel& panel) { panel.acceptButton()->click(); }}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// ---- switched off while the panel waits -------------------------------------------------------

struct LateAnswerCase {
    const char* name;
    bool accept;
};

void PrintTo(const LateAnswerCase& value, std::ostream* out) { *out << value.name; }

class ReverseConnectionLateAnswerTest : public ReverseConnectionPeerTest,
                                        public ::testing::WithParamInterface<LateAnswerCase> {};

// The connection accepted before the switch still goes ahead with Accept; nothing listens any
// more, so the next server is refused.
TEST_P(ReverseConnectionLateAnswerTest, AnswerAfterSwitchingOffOpensNothingAgain) {
    addHost("Office", "127.0.0.1", 5911);
    application.answerWithPassword(XvncWithPassword::password);
    const std::unique_ptr<XvncWithPassword> first = startServer();
    first->connectTo(reversePort);
    ASSERT_TRUE(waitForPanel()) << first->logText();

    setPreference(PreferenceKeys::allowReverseConnection, false);
    EXPECT_EQ(statusLine(), ConnectionsController::notUsingReverseConnectionsText);
    if (GetParam().accept) {
        panel().acceptButton()->click();
        EXPECT_TRUE(waitUntil(connectionWindowShown)) << first->logText();
    } else {
        panel().denyButton()->click();
        EXPECT_TRUE(waitUntil([&] { return occurrences(first->logText(), closedByViewer()) == 1; })) << first->logText();
    }

    EXPECT_FALSE(panelShown());
    EXPECT_EQ(controller->listenerPort(), std::nullopt);
    const std::unique_ptr<XvncWithPassword> second = startServer();
    second->connectTo(reversePort);
    EXPECT_TRUE(waitUntil([&] { return second->logText().find("unable to connect") != std::string::npos; }))
        << second->logText();
    EXPECT_FALSE(panelShown());
}

INSTANTIATE_TEST_SUITE_P(Answers, ReverseConnectionLateAnswerTest,
                         ::testing::Values(LateAnswerCase{"Accept", true}, LateAnswerCase{"Deny", false}),
                         [](const ::testing::TestParamInfo<LateAnswerCase>& info) { return std::string(info.param.name); });

// ---- saved logins -----------------------------------------------------------------------------

struct LoginCase {
    const char* name;
    const char* savedFor;  // the entry's "networkaddresses", which the saved login is bound to
    bool panelShown;
};

void PrintTo(const LoginCase& value, std::ostream* out) { *out << value.name; }

// The program's own application for the engine, gnome-keyring on a private bus.
class ReverseConnectionLoginTest : public ReverseConnectionPeerTest, public ::testing::WithParamInterface<LoginCase> {
protected:
    void SetUp() override {
        if (!platform::SecretServiceSession::available()) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
        platform::SecretServiceSession::shared();
        ReverseConnectionPeerTest::SetUp();
    }

    EngineApplication& engineApplication() override { return program; }

    // The login as the panel keeps it: bound to the entry's addresses and port.
    static void saveLogin(const std::string& hostName, const std::string& addresses, std::uint16_t port) {
        const platform::KeychainAttributes binding = QBXPasswordPanel::loginBinding({addresses, port});
        std::map<std::string, std::string> attributes(binding.begin(), binding.end());
        attributes["service"] = QBXKeyChainPassword::serviceForItem(hostName);
        attributes["account"] = hostName;
        platform::SecretServiceSession::shared().storeFromOutside(attributes,
                                                                 std::string("Password=") + XvncWithPassword::password);
    }

    ViewerEngineApplication program;
};

TEST_P(ReverseConnectionLoginTest, SavedLoginGoesSilentlyOnlyWhenTheEntrysAddressIsThePeers) {
    // A name of each case's own: the keyring outlives the test.
    const std::string name = std::string("Saved") + GetParam().name;
    addHost(name, GetParam().savedFor, 5920);
    saveLogin(name, GetParam().savedFor, 5920);
    const std::unique_ptr<XvncWithPassword> server = startServer();
    server->connectTo(reversePort);
    ASSERT_TRUE(waitForPanel()) << server->logText();

    panel().acceptButton()->click();

    QBXPanelWindow* shown = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        shown = paneldriver::visiblePanel();
        return shown != nullptr || connectionWindowShown();
    })) << server->logText();
    EXPECT_EQ(shown != nullptr, GetParam().panelShown);
    if (shown != nullptr) {
        QLineEdit* password = paneldriver::inputField(shown, "Password");
        ASSERT_NE(password, nullptr);
        EXPECT_EQ(password->text().toStdString(), XvncWithPassword::password);
        shown->close();
    }
}

INSTANTIATE_TEST_SUITE_P(Bindings, ReverseConnectionLoginTest,
                         ::testing::Values(LoginCase{"ForThePeer", "127.0.0.1", false},
                                           LoginCase{"ForAnotherAddress", "192.0.2.1", true}),
                         [](const ::testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace teleskiff
