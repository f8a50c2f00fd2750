#include "ChildProcessChecks.h"
#include "ClientSocketIO.h"
#include "CommandResult.h"
#include "LogCapture.h"
#include "LoggedMessages.h"
#include "NetworkConnection.h"
#include "ProgramSearch.h"
#include "SSHSubTask.h"
#include "ScratchFolder.h"
#include "ScriptedCredentials.h"
#include "SocketOptions.h"
#include "SshServer.h"
#include "StatusRecorder.h"
#include "TestPreferences.h"
#include "TestUser.h"
#include "TunnelExitRecorder.h"
#include "XvncServer.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using Request = ScriptedCredentials::PasswordRequest;

// The test user's login password; password tests answer with it and check it never reaches the
// log.
constexpr const char* userPassword = "Tunnel-Pa55";
// Passphrase of the client key made in SetUp, so every key login must ask for it as the keyfile
// passphrase.
constexpr const char* keyPassphrase = "key-phrase-7";

// Whole file as a string, for failure messages and for the known-hosts checks; a file that cannot
// be opened reads as empty.
std::string textOf(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// A tunnel through our own sshd, logging in as a user of the test's own, to an Xvnc on the SSH
// host's loopback. The ssh program is kept away from the user's own files: no configuration
// file, known hosts in the scratch folder, no agent, only the test's key.
class SshTunnelPeerTest : public testing::Test {
protected:
    void SetUp() override {
        // Both sshd and useradd-created users require an effective uid of 0, so anything else
        // skips rather than fails.
        if (::geteuid() != 0) GTEST_SKIP() << "sshd and test users need root";
        for (const char* program : {"ssh", "ssh-keygen", "useradd", "openssl", "Xvnc"}) {
            if (!platform::testpeers::findProgram(program)) GTEST_SKIP() << program << " is not installed";
        }
        if (!std::filesystem::exists(SshServer::program)) GTEST_SKIP() << "openssh-server is not installed";
        TestPreferences::isolated();
        // -N gives the key a passphrase and -f writes "client" plus "client.pub", the public half
        // handed to SshServer below.
        const auto keyMade = platform::testpeers::runCommand(
            {"ssh-keygen", "-q", "-t", "ed25519", "-N", keyPassphrase, "-f", file("client").string()});
        ASSERT_EQ(keyMade.exitStatus, 0) << keyMade.output;
        user_ = std::make_unique<TestUser>(userPassword);
        sshd_ = std::make_unique<SshServer>(scratch_.path(), file("client.pub"));
        xvnc_ = std::make_unique<platform::testpeers::XvncServer>(file("xvnc.log"));
        // Creates or truncates the known-hosts file, so ssh starts trusting no host; tests that
        // skip the host question call trustServer instead.
        std::ofstream(file("known_hosts")).flush();
    }

    std::filesystem::path file(const char* name) const { return scratch_.path() / name; }

    // Overwrites the known-hosts file with the single line that trusts this sshd, so ssh asks no
    // host-key question.
    void trustServer() { std::ofstream(file("known_hosts")) << sshd_->knownHostsLine() << "\n"; }

    // The isolating options, then the test's own.
    std::string sshoptions(const std::string& more) const {
        // -F /dev/null drops every ssh configuration file, and the two known-hosts options confine
        // trust to the scratch file. IdentityAgent=none keeps agent keys out, and
        // NumberOfPasswordPrompts=1 ends a login after one wrong password. -l logs in as the test
        // user, and `more` is appended after a space.
        return "-F /dev/null -p " + std::to_string(sshd_->port()) + " -o UserKnownHostsFile=" + file("known_hosts").string() +
               " -o GlobalKnownHostsFile=/dev/null -o IdentityAgent=none -o NumberOfPasswordPrompts=1 -l " +
               user_->name() + " " + more;
    }
    std::string keyLogin() const {
        // IdentitiesOnly with -i offers the test key alone, and only public-key authentication is
        // tried.
        return sshoptions("-o IdentitiesOnly=yes -i " + file("client").string() + " -o PreferredAuthentications=publickey");
    }
    std::string passwordLogin(const std::string& more = "") const {
        // `more` is appended with no separator, so callers start it with a space, as the forward "
        // -L ..." does.
        return sshoptions("-o PubkeyAuthentication=no -o PreferredAuthentications=password" + more);
    }

    // Tests declare the credentials before the connection, so the object whose address is handed
    // over here outlives the connection.
    std::unique_ptr<NetworkConnection> transport(ScriptedCredentials& credentials, std::int64_t serverPort) {
        auto connection = NetworkConnection::withHosts({"127.0.0.1"}, serverPort);
        connection->setCredentialsProvider(&credentials);
        return connection;
    }
    static platform::plist::Dictionary tunnelSettings(const std::string& sshoptions) {
        // Starts from the test preferences' SSH host settings and adds the ssh options string the
        // tunnel passes to ssh.
        platform::plist::Dictionary settings = TestPreferences::hostSettings("SSH");
        settings.emplace("sshoptions", sshoptions);
        return settings;
    }

    static std::string bannerOf(NetworkConnection& connection) {
        std::array<char, 12> banner{};
        // Any result other than 1 from the exact read becomes "no banner", so the comparison fails
        // with a readable value.
        if (readExactlyFromClient(connection.clientstruct(), banner.data(), 12) != 1) return "no banner";
        return std::string(banner.data(), banner.size());
    }

    platform::testpeers::ScratchFolder scratch_;
    std::unique_ptr<TestUser> user_;
    std::unique_ptr<SshServer> sshd_;
    std::unique_ptr<platform::testpeers::XvncServer> xvnc_;
    platform::LogCapture log_;
};

TEST_F(SshTunnelPeerTest, UnknownHostAndKeyPassphraseAnsweredReachesXvnc) {
    // One password answer, the key passphrase, and one yes for the unknown-host question.
    ScriptedCredentials credentials({keyPassphrase}, {true});
    StatusRecorder statuses;
    auto connection = transport(credentials, xvnc_->port());

    ASSERT_TRUE(connection->connectWithSettings(tunnelSettings(keyLogin()))) << textOf(file("sshd.log"));

    EXPECT_EQ(bannerOf(*connection), "RFB 003.008\n");
    // The tunnel's write socket must have TCP_NODELAY set, just as a direct connection would.
    EXPECT_TRUE(tcpNoDelayIsOn(connection->clientstruct()->connectionwritehandle));
    ASSERT_EQ(credentials.questions().size(), 1u);
    // Exactly one question was asked, and it is ssh's own prompt to accept the unknown host key.
    EXPECT_NE(credentials.questions()[0].text.find("(yes/no/[fingerprint])?"), std::string::npos);
    EXPECT_EQ(credentials.passwordRequests(),
              (std::vector<Request>{{"keyfile passphrase", std::nullopt, "Type in the passphrase for your local keyfile.", false}}));
    // ssh records a host on a non-default port as "[host]:port", so finding that entry proves the
    // accepted key was saved.
    EXPECT_NE(textOf(file("known_hosts")).find("[127.0.0.1]:" + std::to_string(sshd_->port())), std::string::npos);
    EXPECT_EQ(statuses.lines(), (Lines{"-1 Trying 127.0.0.1...", "1 Connected.", "1 Connected to 127.0.0.1"}));
    // The passphrase was answered, yet it must appear nowhere in the captured log.
    EXPECT_FALSE(log_.containsText(keyPassphrase));
}

TEST_F(SshTunnelPeerTest, RefusedHostKeyFailsTheConnection) {
    // The no answer makes ssh stop at the host key, so the passphrase is never requested.
    ScriptedCredentials credentials({keyPassphrase}, {false});
    StatusRecorder statuses;
    auto connection = transport(credentials, xvnc_->port());

    EXPECT_FALSE(connection->connectWithSettings(tunnelSettings(keyLogin())));

    EXPECT_EQ(credentials.questions().size(), 1u);
    EXPECT_TRUE(credentials.passwordRequests().empty());
    EXPECT_TRUE(wasLogged(log_, "Could not create tunnel."));
    EXPECT_EQ(statuses.lines(), (Lines{"-1 Trying 127.0.0.1...", "-4 Could not connect to 127.0.0.1"}));
    // After the failure no tunnel task remains, no ssh child is left running, and the known-hosts
    // file is still empty.
    EXPECT_EQ(connection->sshSubTask(), nullptr);
    EXPECT_EQ(textOf(file("known_hosts")), "");
    EXPECT_TRUE(ChildProcessChecks::childrenNamed("ssh").empty());
}

// The transport's own port is one nothing listens on: only the user's forward reaches Xvnc.
TEST_F(SshTunnelPeerTest, PasswordLoginThroughTheUsersForward) {
    trustServer();
    ScriptedCredentials credentials({userPassword}, {});
    // Port 1 is the transport's own target, where nothing listens.
    auto connection = transport(credentials, 1);
    // Forwards local port 5999 to Xvnc on the SSH host's loopback.
    const std::string forward = " -L 5999:127.0.0.1:" + std::to_string(xvnc_->port());

    ASSERT_TRUE(connection->connectWithSettings(tunnelSettings(passwordLogin(forward)))) << textOf(file("sshd.log"));

    EXPECT_EQ(bannerOf(*connection), "RFB 003.008\n");
    EXPECT_EQ(credentials.passwordRequests(),
              (std::vector<Request>{
                  {"ssh:" + user_->name() + "@127.0.0.1", std::nullopt, "Type in the ssh Password for the remote host", false}}));
    EXPECT_TRUE(credentials.questions().empty());
    EXPECT_FALSE(log_.containsText(userPassword));
}

TEST_F(SshTunnelPeerTest, WrongPasswordFailsTheConnection) {
    trustServer();
    // The server has no PAM and ssh allows one prompt, so this single wrong answer ends the login
    // at once.
    ScriptedCredentials credentials({"not-the-password"}, {});
    StatusRecorder statuses;
    auto connection = transport(credentials, xvnc_->port());

    EXPECT_FALSE(connection->connectWithSettings(tunnelSettings(passwordLogin())));

    // Exactly one request was made, which shows ssh did not prompt again before giving up.
    EXPECT_EQ(credentials.passwordRequests().size(), 1u);
    EXPECT_TRUE(wasLogged(log_, "Could not create tunnel."));
    EXPECT_EQ(statuses.lines(), (Lines{"-1 Trying 127.0.0.1...", "-4 Could not connect to 127.0.0.1"}));
    EXPECT_TRUE(ChildProcessChecks::childrenNamed("ssh").empty());
}

// The transport hears the exit before the recorder (it observed first), so the recorder sees it
// already shut down.
TEST_F(SshTunnelPeerTest, SshEndingShutsTheTransportDown) {
    trustServer();
    ScriptedCredentials credentials({keyPassphrase}, {});
    auto connection = transport(credentials, xvnc_->port());
    ASSERT_TRUE(connection->connectWithSettings(tunnelSettings(keyLogin()))) << textOf(file("sshd.log"));
    ASSERT_EQ(bannerOf(*connection), "RFB 003.008\n");
    // Keeps the tunnel's address so it can be matched as the sender of the exit notification.
    const SSHSubTask* tunnel = connection->sshSubTask();
    const pid_t pid = tunnel->processId();
    ASSERT_NE(pid, 0);
    // Both recorders are made only after the connection is up, so they see nothing but the
    // shutdown.
    StatusRecorder statuses;
    TunnelExitRecorder exits(
        [&connection] { return static_cast<int>(connection->clientstruct()->connectionstatus.load()); });

    // Ends ssh from outside, as a dropped tunnel would.
    ASSERT_EQ(::kill(pid, SIGTERM), 0);

    ASSERT_TRUE(exits.waitForExit(10s));
    EXPECT_EQ(exits.senders(), (std::vector<const void*>{tunnel}));
    // By the time the recorder's probe runs, the status is already -4.
    EXPECT_EQ(exits.probes(), (std::vector<int>{-4}));
    EXPECT_EQ(statuses.lines(), (Lines{"will close", "-4 Shutdown in progress."}));
    char byte = 0;
    // Reading from the tunnel's socket now returns 0, because its reading side is shut down.
    EXPECT_EQ(readFromClient(connection->clientstruct(), &byte, 1), 0) << "the socket's reading side is shut down";
    // Destroying the connection must reap the ssh process and leave no ssh child behind.
    connection.reset();
    EXPECT_TRUE(ChildProcessChecks::isGone(pid));
    EXPECT_TRUE(ChildProcessChecks::childrenNamed("ssh").empty());
    EXPECT_TRUE(ChildProcessChecks::childSignalIsDefault());
}

}  // namespace
}  // namespace teleskiff
