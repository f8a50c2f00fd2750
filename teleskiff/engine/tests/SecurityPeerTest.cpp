// VNC authentication against real servers asking for the password "secret12": Xvnc speaking
// 3.8 and x11vnc speaking 3.3 on an Xvfb display. The right password completes the handshake; a
// wrong one ends it as a refused login, so the next attempt shows the credentials panel. Then
// long and non-ASCII passwords against Xvnc and x11vnc at 3.3 and 3.8: only a password's first
// eight UTF-8 bytes count, on both sides.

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
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace teleskiff {
namespace {

using namespace std::chrono_literals;
using platform::plist::Dictionary;

// Exactly eight bytes, the whole length VNC authentication uses.
constexpr const char* serverPassword = "secret12";

// One handshake on its own connection, with the given password as the credentials answer.
struct PasswordAttempt {
    explicit PasswordAttempt(std::string password) : password(std::move(password)) {}

    // Either member may still be empty when run returned early, so each step is taken only for
    // what exists: the connection is cut first, then the engine's update thread is waited for.
    ~PasswordAttempt() {
        if (connection) connection->disconnect();
        if (engine) engine->waitForUpdateThreadEnd();
    }

    // When the connection cannot be made, run returns with no engine and succeeded false. The
    // credentials answer is in place before the engine is created, and setupProtocol runs only if
    // create gave an engine.
    void run(std::uint16_t port) {
        connection = NetworkConnection::withHosts({"127.0.0.1"}, port);
        if (!connection->connectWithSettings(TestPreferences::hostSettings("None"))) return;
        application.answerCredentialsWith(Dictionary{{"Protocol", "VNC Password"}, {"Password", password}});
        engine = VNCProtocol::create(screen, connection, settings, application);
        if (engine) succeeded = engine->setupProtocol();
    }

    // A refusal needs both marks: the authentication kind recorded as the connection exception,
    // and silent login removed from the settings.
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

// True only when one engine message equals the line exactly.
bool logged(const platform::LogCapture& capture, const std::string& line) {
    const auto messages = engineMessages(capture);
    return std::find(messages.begin(), messages.end(), line) != messages.end();
}

// The server's password file, as vncpasswd writes it (x11vnc reads the same format).
void writePasswordFile(const std::filesystem::path& file, const std::string& password) {
    // The file path is passed as $0 and the password as $1, so neither is written into the shell
    // text. vncpasswd -f reads the password from standard input and writes the encoded file to
    // standard output.
    const auto made = platform::testpeers::runCommand(
        {"sh", "-c", "printf '%s\\n' \"$1\" | vncpasswd -f > \"$0\"", file.string(), password});
    // On failure this returns only from the helper, so callers must check for a fatal failure
    // themselves.
    ASSERT_EQ(made.exitStatus, 0) << made.output;
}

class VncPasswordPeerTest : public testing::Test {
protected:
    void SetUp() override {
        ProtocolRig::useTestPreferences();
        if (!platform::testpeers::findProgram("vncpasswd")) GTEST_SKIP() << "vncpasswd (tigervnc) is not installed";
        writePasswordFile(passwordFile, serverPassword);
    }

    // -UseBlacklist=0 turns off Xvnc's blacklist, so the wrong passwords sent here do not hold up
    // later attempts from loopback.
    void startXvnc() {
        if (!platform::testpeers::findProgram("Xvnc") || !platform::testpeers::findProgram("vncpasswd"))
            GTEST_SKIP() << "Xvnc or vncpasswd (tigervnc) is not installed";
        xvnc = std::make_unique<platform::testpeers::XvncServer>(
            scratch.path() / "xvnc.log",
            std::vector<std::string>{"-geometry", "320x240", "-rfbauth", passwordFile.string(), "-UseBlacklist=0"},
            "VncAuth");
    }

    platform::testpeers::ScratchFolder scratch;
    // Built from scratch, so scratch must stay declared first.
    std::filesystem::path passwordFile = scratch.path() / "vncpass";
    std::unique_ptr<platform::testpeers::XvncServer> xvnc;
};

TEST_F(VncPasswordPeerTest, XvncAcceptsTheRightPassword) {
    startXvnc();
    PasswordAttempt attempt(serverPassword);
    attempt.run(xvnc->port());
    EXPECT_TRUE(attempt.succeeded);
    // The size comes from Xvnc's -geometry and the depth from the pixel format the handshake
    // settled on.
    EXPECT_EQ(attempt.screen->description(), "320x240@32 bit");
}

TEST_F(VncPasswordPeerTest, XvncRefusesAWrongPasswordWithItsReason) {
    startXvnc();
    // The capture starts before the attempt, so it holds the server's reason and the handler's
    // line.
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
    // Two right and two wrong passwords run at once against one server. Each thread writes only to
    // its own attempt, and all threads are joined before any result is read.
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
    // A free port is picked here and handed to x11vnc, which is then waited for for up to 60
    // seconds; its log is shown if it never listens.
    const std::uint16_t port = platform::testpeers::freeLoopbackPort();
    platform::testpeers::PeerProcess x11vnc(
        {.arguments = {"x11vnc", "-display", xvfb.displayName(), "-rfbport", std::to_string(port), "-localhost",
                       "-rfbauth", passwordFile.string(), "-rfbversion", "3.3", "-forever", "-shared"},
         .logFile = scratch.path() / "x11vnc.log"});
    ASSERT_TRUE(platform::testpeers::waitForPort(port, 60s)) << x11vnc.logText();

    PasswordAttempt right(serverPassword);
    right.run(port);
    EXPECT_TRUE(right.succeeded);
    ASSERT_NE(right.engine, nullptr);
    // -rfbversion 3.3 makes x11vnc speak 3.3, and the engine must have settled on it.
    EXPECT_EQ(right.engine->protocolRecord().effectiveversion, 33);

    // The capture starts after the right attempt, so the line checked below comes from the wrong
    // one.
    platform::LogCapture capture;
    PasswordAttempt wrong("secret13");
    wrong.run(port);
    EXPECT_FALSE(wrong.succeeded);
    EXPECT_TRUE(wrong.loginRefused());
    EXPECT_TRUE(logged(capture, "3.3 Server told us that the Connection Failed due to some security error."));
}

enum class PasswordServer { xvnc, x11vnc33, x11vnc38 };

struct PasswordAttemptCase {
    const char* given;
    bool accepted;
};

struct StoredPasswordCase {
    const char* name;
    const char* stored;
    std::vector<PasswordAttemptCase> attempts;
};

// These names appear both in gtest's printed parameters and in the generated test names.
std::string serverName(PasswordServer server) {
    switch (server) {
        case PasswordServer::xvnc:
            return "Xvnc";
        case PasswordServer::x11vnc33:
            return "X11vnc33";
        case PasswordServer::x11vnc38:
            return "X11vnc38";
    }
    // Reached only for a value outside the enumerators.
    return "unknown";
}

// These overloads let gtest print a parameter by its name instead of its raw bytes.
void PrintTo(PasswordServer value, std::ostream* stream) { *stream << serverName(value); }
void PrintTo(const StoredPasswordCase& value, std::ostream* stream) { *stream << value.name; }

// "ö" and "é" are two bytes each, both starting with 0xC3: after "passwor" only that byte of
// either is among the first eight.
const std::vector<StoredPasswordCase> storedPasswords{
    {"LongerThanEight", "secret12longer", {{"secret12", true}, {"secret12-another-tail", true}, {"secret13", false}}},
    {"NonAscii", "Schlüssel", {{"Schlüssel", true}, {"Schlussel", false}}},
    {"CharacterAcrossTheEighthByte", "passworö", {{"passworé", true}, {"passwore", false}}},
};

class PasswordBytesPeerTest : public testing::TestWithParam<std::tuple<PasswordServer, StoredPasswordCase>> {
protected:
    // Writing the stored password can fail through an assertion that only leaves the helper, so
    // HasFatalFailure stops SetUp before any server starts.
    void SetUp() override {
        ProtocolRig::useTestPreferences();
        if (!platform::testpeers::findProgram("vncpasswd")) GTEST_SKIP() << "vncpasswd (tigervnc) is not installed";
        writePasswordFile(passwordFile_, std::get<1>(GetParam()).stored);
        if (HasFatalFailure()) return;
        if (server() == PasswordServer::xvnc) {
            if (!platform::testpeers::findProgram("Xvnc")) GTEST_SKIP() << "Xvnc is not installed";
            xvnc_ = std::make_unique<platform::testpeers::XvncServer>(
                scratch_.path() / "xvnc.log",
                std::vector<std::string>{"-geometry", "320x240", "-rfbauth", passwordFile_.string(),
                                         "-UseBlacklist=0"},
                "VncAuth");
            port_ = xvnc_->port();
            return;
        }
        if (!platform::testpeers::findProgram("x11vnc") || !platform::testpeers::findProgram("Xvfb"))
            GTEST_SKIP() << "x11vnc or Xvfb is not installed";
        xvfb_ = std::make_unique<platform::testpeers::XvfbServer>(
            scratch_.path() / "xvfb.log", std::vector<std::string>{"-screen", "0", "320x240x24"});
        port_ = platform::testpeers::freeLoopbackPort();
        std::vector<std::string> arguments{"x11vnc", "-display", xvfb_->displayName(), "-rfbport",
                                           std::to_string(port_), "-localhost", "-rfbauth", passwordFile_.string(),
                                           "-forever", "-shared"};
        // Only x11vnc33 is told to speak 3.3; x11vnc38 runs with x11vnc's default version, which
        // spokenVersion expects to be 3.8.
        if (server() == PasswordServer::x11vnc33) arguments.insert(arguments.end(), {"-rfbversion", "3.3"});
        x11vnc_ = std::make_unique<platform::testpeers::PeerProcess>(
            platform::testpeers::PeerProcess::Options{.arguments = arguments,
                                                      .logFile = scratch_.path() / "x11vnc.log"});
        ASSERT_TRUE(platform::testpeers::waitForPort(port_, 60s)) << x11vnc_->logText();
    }

    PasswordServer server() const { return std::get<0>(GetParam()); }
    int spokenVersion() const { return server() == PasswordServer::x11vnc33 ? 33 : 38; }

    // Members are destroyed in reverse order: x11vnc_ before xvfb_, and all of them before
    // scratch_.
    platform::testpeers::ScratchFolder scratch_;
    std::filesystem::path passwordFile_ = scratch_.path() / "vncpass";
    std::unique_ptr<platform::testpeers::XvncServer> xvnc_;
    std::unique_ptr<platform::testpeers::XvfbServer> xvfb_;
    std::unique_ptr<platform::testpeers::PeerProcess> x11vnc_;
    std::uint16_t port_ = 0;
};

// Each given password gets its own connection and engine. The version is checked only when an
// engine was created.
TEST_P(PasswordBytesPeerTest, OnlyTheFirstEightBytesOfTheUtf8PasswordCount) {
    for (const PasswordAttemptCase& given : std::get<1>(GetParam()).attempts) {
        PasswordAttempt attempt(given.given);
        attempt.run(port_);
        EXPECT_EQ(attempt.succeeded, given.accepted) << given.given;
        EXPECT_EQ(attempt.loginRefused(), !given.accepted) << given.given;
        if (attempt.engine) {
            EXPECT_EQ(attempt.engine->protocolRecord().effectiveversion, spokenVersion());
        }
    }
}

// Three servers times three stored passwords give nine tests, named like "X11vxl40PzbMtfpt".
INSTANTIATE_TEST_SUITE_P(
    Servers, PasswordBytesPeerTest,
    testing::Combine(testing::Values(PasswordServer::xvnc, PasswordServer::x11vnc33, PasswordServer::x11vnc38),
                     testing::ValuesIn(storedPasswords)),
    [](const testing::TestParamInfo<std::tuple<PasswordServer, StoredPasswordCase>>& info) {
        return serverName(std::get<0>(info.param)) + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace teleskiff
