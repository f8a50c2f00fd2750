// VNC authentication against real servers asking for the password "secret12": Xvnc speaking
// 3.8 and x11vnc speaking 3.3 on an Xvfb display. The right password completes the handshake; a
// wrong one ends it as a refused login, so the next attempt shows the credentials panel.

#include "CommandResult.h"
#include "EngineMessages.h"
#include "HostSettingsKeys.h"
#include "LogCapture.h"
#include "LoopbackPorts.h"
#include "NetworkConnection.h"
#include "PeerProcess.h"
#include "ProgramSearch.h"
#include "ProtocolRig.h"
#include "QBXAuthenticationException.h"
#include "Readiness.h"
#include "ScratchFolder.h"
#include "TestPreferences.h"
#include "XvfbServer.h"
#include "XvncServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace teleskiff {
namespace {

using namespace std::chrono_literals;
using platform::plist::Dictionary;

constexpr const char* serverPassword = "secret12";

// One handshake on its own connection, with the given password as the credentials answer.
struct PasswordAttempt {
    explicit PasswordAttempt(std::string password) : password(std::move(password)) {}

    ~PasswordAttempt() {
        if (connection) connection->disconnect();
        if (engine) engine->waitForUpdateThreadEnd();
    }

    void run(std::uint16_t port) {
        connection = NetworkConnection::withHosts({"127.0.0.1"}, port);
        if (!connection->connectWithSettings(TestPreferences::hostSettings("None"))) return;
        application.answerCredentialsWith(Dictionary{{"Protocol", "VNC Password"}, {"Password", password}});
        engine = VNCProtocol::create(screen, connection, settings, application);
        if (engine) succeeded = engine->setupProtocol();
    }

    bool loginRefused() const {
        const auto recorded = settings->find(HostSettingsKeys::connectionException);
        return recorded != settings->end() && recorded->second.toString() == QBXAuthenticationException::kindName &&
               !settings->contains(HostSettingsKeys::silentLogin);
    }

    std::string password;
    ScriptedApplication application;
    std::shared_ptr<SkiffScreen> screen = std::make_shared<SkiffScreen>();
    std::shared_ptr<NetworkConnection> connection;
    std::shared_ptr<Dictionary> settings = std::make_shared<Dictionary>(
        Dictionary{{HostSettingsKeys::hostName, "peer"}, {HostSettingsKeys::silentLogin, true}});
    std::unique_ptr<VNCProtocol> engine;
    bool succeeded = false;
};

bool logged(const platform::LogCapture& capture, const std::string& line) {
    const auto messages = engineMessages(capture);
    return std::find(messages.begin(), messages.end(), line) != messages.end();
}

class VncPasswordPeerTest : public testing::Test {
protected:
    void SetUp() override {
        ProtocolRig::useTestPreferences();
        const auto made = platform::testpeers::runCommand(
            {"sh", "-c", std::string("echo ") + serverPassword + " | vncpasswd -f > \"$0\"", passwordFile.string()});
        ASSERT_EQ(made.exitStatus, 0) << made.output;
    }

    void startXvnc() {
        if (!platform::testpeers::findProgram("Xvnc") || !platform::testpeers::findProgram("vncpasswd"))
            GTEST_SKIP() << "Xvnc or vncpasswd (tigervnc) is not installed";
        xvnc = std::make_unique<platform::testpeers::XvncServer>(
            scratch.path() / "xvnc.log",
            std::vector<std::string>{"-geometry", "320x240", "-rfbauth", passwordFile.string(), "-UseBlacklist=0"},
            "VncAuth");
    }

    platform::testpeers::ScratchFolder scratch;
    std::filesystem::path passwordFile = scratch.path() / "vncpass";
    std::unique_ptr<platform::testpeers::XvncServer> xvnc;
};

TEST_F(VncPasswordPeerTest, XvncAcceptsTheRightPassword) {
    startXvnc();
    PasswordAttempt attempt(serverPassword);
    attempt.run(xvnc->port());
    EXPECT_TRUE(attempt.succeeded);
    EXPECT_EQ(attempt.screen->description(), "320x240@32 bit");
}

TEST_F(VncPasswordPeerTest, XvncRefusesAWrongPasswordWithItsReason) {
    startXvnc();
    platform::LogCapture capture;
    PasswordAttempt attempt("secret13");
    attempt.run(xvnc->port());
    EXPECT_FALSE(attempt.succeeded);
    EXPECT_TRUE(attempt.loginRefused());
    EXPECT_TRUE(logged(capture, "3.8 Server told us that the Connection Failed due:Authentication failure"));
    EXPECT_TRUE(logged(capture, "Caught QBXAuthenticationException: VNCClient start: security type connection failed"));
}

// Each handshake has its own DES key schedule, so concurrent ones never answer with another's key.
TEST_F(VncPasswordPeerTest, ConcurrentHandshakesUseTheirOwnPasswords) {
    startXvnc();
    std::array<std::unique_ptr<PasswordAttempt>, 4> attempts{
        std::make_unique<PasswordAttempt>(serverPassword), std::make_unique<PasswordAttempt>("wrong-01"),
        std::make_unique<PasswordAttempt>(serverPassword), std::make_unique<PasswordAttempt>("wrong-02")};
    std::vector<std::thread> threads;
    for (auto& attempt : attempts) threads.emplace_back([&attempt, port = xvnc->port()] { attempt->run(port); });
    for (auto& thread : threads) thread.join();
    for (const auto& attempt : attempts) {
        const bool right = attempt->password == serverPassword;
        EXPECT_EQ(attempt->succeeded, right) << attempt->password;
        EXPECT_EQ(attempt->loginRefused(), !right) << attempt->password;
    }
}

TEST_F(VncPasswordPeerTest, X11vncAtVersion33) {
    if (!platform::testpeers::findProgram("x11vnc") || !platform::testpeers::findProgram("Xvfb"))
        GTEST_SKIP() << "x11vnc or Xvfb is not installed";
    platform::testpeers::XvfbServer xvfb(scratch.path() / "xvfb.log", {"-screen", "0", "320x240x24"});
    const std::uint16_t port = platform::testpeers::freeLoopbackPort();
    platform::testpeers::PeerProcess x11vnc(
        {.arguments = {"x11vnc", "-display", xvfb.displayName(), "-rfbport", std::to_string(port), "-localhost",
                       "-rfbauth", passwordFile.string(), "-rfbversion", "3.3", "-forever", "-shared"},
         .logFile = scratch.path() / "x11vnc.log"});
    ASSERT_TRUE(platform::testpeers::waitForPort(port, 10s)) << x11vnc.logText();

    PasswordAttempt right(serverPassword);
    right.run(port);
    EXPECT_TRUE(right.succeeded);
    ASSERT_NE(right.engine, nullptr);
    EXPECT_EQ(right.engine->protocolRecord().effectiveversion, 33);

    platform::LogCapture capture;
    PasswordAttempt wrong("secret13");
    wrong.run(port);
    EXPECT_FALSE(wrong.succeeded);
    EXPECT_TRUE(wrong.loginRefused());
    EXPECT_TRUE(logged(capture, "3.3 Server told us that the Connection Failed due to some security error."));
}

}  // namespace
}  // namespace teleskiff
