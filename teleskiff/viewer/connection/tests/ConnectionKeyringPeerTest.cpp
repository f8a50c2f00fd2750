// Handshake, credentials panel and keyring together: the program's own application for the
// engine, gnome-keyring on a private bus, and Xvnc asking for a VNC password. The first
// connection asks with the panel, where a user types the password and keeps it; the second gets
// in without asking.

#include "CommandResult.h"
#include "ConnectionController.h"
#include "ConnectionPeerFixture.h"
#include "ConnectionTestSupport.h"
#include "HostSettingsKeys.h"
#include "PanelDriver.h"
#include "ProgramSearch.h"
#include "QBXPanelWindow.h"
#include "SecretServiceSession.h"
#include "ViewerEngineApplication.h"
#include "XTestInput.h"
#include "XvncWithPassword.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace teleskiff {
namespace {

class ConnectionKeyringPeerTest : public ConnectionPeerFixture {
protected:
    void SetUp() override {
        ConnectionPeerFixture::SetUp();
        if (IsSkipped()) return;
        if (!platform::SecretServiceSession::available()) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
        if (!platform::testpeers::findProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        platform::SecretServiceSession::shared();
    }

    // The host list connects with a silent login unless the user holds Alt.
    platform::plist::Dictionary silentSettings(std::uint16_t port) {
        return loopbackHostSettings(hostName(), port, {{HostSettingsKeys::silentLogin, true}});
    }

    ViewerEngineApplication program;
};

TEST_F(ConnectionKeyringPeerTest, PasswordTypedAndKeptInThePanelLetsTheNextConnectionInSilently) {
    XvncWithPassword xvnc(scratch.path(), "320x240");
    platform::XTestInput input;

    const std::weak_ptr<ConnectionController> first = start(silentSettings(xvnc.port()), program);
    QBXPanelWindow* panel = paneldriver::waitForPanel();
    ASSERT_NE(panel, nullptr) << xvnc.logText();
    QLineEdit* password = paneldriver::inputField(panel, "Password");
    ASSERT_NE(password, nullptr);
    // The panel takes the keyboard by itself, on a display without a window manager.
    ASSERT_TRUE(waitUntil([&] { return password->hasFocus(); }));
    platform::testpeers::runCommand({"xdotool", "type", "--delay", "20", XvncWithPassword::password});
    ASSERT_TRUE(waitUntil([&] { return password->text() == XvncWithPassword::password; })) << password->text().toStdString();
    QCheckBox* keep = panel->saveToKeyChainButton();
    const QPoint box = keep->mapToGlobal(QPoint(8, keep->height() / 2));
    input.movePointer(box.x(), box.y());
    input.clickButton(1);
    ASSERT_TRUE(waitUntil([&] { return keep->isChecked(); }));
    const QPoint ok = panel->okButton()->mapToGlobal(panel->okButton()->rect().center());
    input.movePointer(ok.x(), ok.y());
    input.clickButton(1);
    ASSERT_TRUE(waitUntil([&] { return readLoopRuns(first); }))
        << xvnc.logText() << "panel still shown: " << (paneldriver::visiblePanel() != nullptr);
    endAndWait(first);

    const std::weak_ptr<ConnectionController> second = start(silentSettings(xvnc.port()), program);
    bool panelShown = false;
    ASSERT_TRUE(waitUntil([&] {
        panelShown = panelShown || paneldriver::visiblePanel() != nullptr;
        return panelShown || readLoopRuns(second);
    })) << xvnc.logText();
    EXPECT_FALSE(panelShown);
    endAndWait(second);
}

}  // namespace
}  // namespace teleskiff
