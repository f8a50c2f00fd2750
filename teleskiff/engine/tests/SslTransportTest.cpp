/*
 * Parameterized tests of NetworkConnection's SSL transport. stunnel4 serves TLS with a chosen
 * certificate and forwards the plain bytes to a plain Xvnc. SetUp skips when Xvnc, stunnel4 or
 * openssl is missing. Otherwise it makes the certificates, points SSL_CERT_FILE at the test
 * authority for the fixture's lifetime, starts Xvnc, and starts stunnel on a free loopback port
 * with the case's certificate. Each case either connects and reads the RFB banner through the TLS
 * stream, or fails, logs the expected verification reason, and leaves no read handle or stream
 * behind.
 */
#include "ClientSocketIO.h"
#include "LogCapture.h"
#include "LoggedMessages.h"
#include "LoopbackPorts.h"
#include "NetworkConnection.h"
#include "PeerProcess.h"
#include "ProgramSearch.h"
#include "Readiness.h"
#include "ScopedEnvironment.h"
#include "ScratchFolder.h"
#include "StatusRecorder.h"
#include "TestCertificates.h"
#include "TestPreferences.h"
#include "XvncServer.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// One value per kind of server certificate that TestCertificates makes.
enum class Certificate { Good, WrongName, Expired, Untrusted };

struct SslCase {
    // The case's name, which is also the test's printed name and its name suffix.
    const char* name;
    Certificate certificate;
    // The name the client connects to; it is checked against the certificate's names.
    const char* host;
    const char* failure;  // the verification failure logged, null when the connection is made
};

// Lets gtest print a case by its name instead of dumping its raw bytes.
void PrintTo(const SslCase& c, std::ostream* out) { *out << c.name; }

// stunnel4 speaks TLS with the case's certificate in front of a plain Xvnc; the test authority is
// the only root the client trusts.
class SslTransportTest : public testing::TestWithParam<SslCase> {
protected:
    void SetUp() override {
        TestPreferences::isolated();
        for (const char* program : {"Xvnc", "stunnel4", "openssl"}) {
            if (!platform::testpeers::findProgram(program)) GTEST_SKIP() << program << " is not installed";
        }
        certificates_ = std::make_unique<TestCertificates>(scratch_.path());
        // Held in a member, so SSL_CERT_FILE stays pointed at the authority until the fixture is
        // destroyed.
        trustedRoots_ = std::make_unique<ScopedEnvironment>("SSL_CERT_FILE", certificates_->authority().string());
        xvnc_ = std::make_unique<platform::testpeers::XvncServer>(scratch_.path() / "xvnc.log");
        // The port is chosen first so the stunnel configuration and the client can both use it.
        tlsPort_ = platform::testpeers::freeLoopbackPort();
        startStunnel(serverCertificate(GetParam().certificate));
    }

    const TestCertificates::Server& serverCertificate(Certificate which) {
        // Untrusted breaks out of the switch to the final return, so any value not listed also
        // gets the self-signed certificate.
        switch (which) {
            case Certificate::Good:
                return certificates_->good();
            case Certificate::WrongName:
                return certificates_->wrongName();
            case Certificate::Expired:
                return certificates_->expired();
            case Certificate::Untrusted:
                break;
        }
        return certificates_->untrusted();
    }

    void startStunnel(const TestCertificates::Server& server) {
        const auto configuration = scratch_.path() / "stunnel.conf";
        // foreground keeps stunnel as PeerProcess's own child, and the empty pid option writes no
        // pid file. The [rfb-tls] service accepts TLS on tlsPort_ and connects in plain text to
        // Xvnc.
        std::ofstream(configuration) << "foreground = yes\npid =\noutput = " << (scratch_.path() / "stunnel.log").string()
                                     << "\n[rfb-tls]\naccept = 127.0.0.1:" << tlsPort_
                                     << "\nconnect = 127.0.0.1:" << xvnc_->port()
                                     << "\ncert = " << server.certificate.string() << "\nkey = " << server.key.string()
                                     << "\n";
        stunnel_ = std::make_unique<platform::testpeers::PeerProcess>(platform::testpeers::PeerProcess::Options{
            .arguments = {"stunnel4", configuration.string()}, .logFile = scratch_.path() / "stunnel.out"});
        // On a timeout only this helper returns, and gtest then skips the test body because SetUp
        // has a fatal failure.
        ASSERT_TRUE(platform::testpeers::waitForPort(tlsPort_, 60s)) << stunnel_->logText();
    }

    platform::testpeers::ScratchFolder scratch_;
    std::unique_ptr<TestCertificates> certificates_;
    std::unique_ptr<ScopedEnvironment> trustedRoots_;
    std::unique_ptr<platform::testpeers::XvncServer> xvnc_;
    std::uint16_t tlsPort_ = 0;
    std::unique_ptr<platform::testpeers::PeerProcess> stunnel_;
};

TEST_P(SslTransportTest, ConnectsOnlyToAVerifiedServer) {
    const SslCase& c = GetParam();
    platform::LogCapture log;
    StatusRecorder statuses;
    auto connection = NetworkConnection::withHosts({c.host}, tlsPort_);

    const bool connected = connection->connectWithSettings(TestPreferences::hostSettings("SSL"));

    const std::string host = c.host;
    // The SSL path is announced in the log whether or not the handshake succeeds.
    EXPECT_TRUE(wasLogged(log, "Using SSL"));
    client* record = connection->clientstruct();
    if (!c.failure) {
        ASSERT_TRUE(connected);
        EXPECT_EQ(statuses.lines(), (Lines{"-1 Trying " + host + "...", "1 Connected.", "1 Connected to " + host}));
        // A verified connection reads through a stream, which must exist before the banner is
        // read.
        ASSERT_NE(record->readStream, nullptr);
        std::array<char, 12> banner{};
        ASSERT_EQ(readExactlyFromClient(record, banner.data(), 12), 1);
        EXPECT_EQ(std::string(banner.data(), banner.size()), "RFB 003.008\n");
        return;
    }
    EXPECT_FALSE(connected);
    EXPECT_EQ(statuses.lines(), (Lines{"-1 Trying " + host + "...", "-4 Could not connect to " + host}));
    // The whole log is printed on a mismatch, so the reason that was actually logged is shown.
    EXPECT_TRUE(wasLogged(log, std::string("SSL handshake failed: ") + c.failure)) << testing::PrintToString(log.lines());
    // A failed handshake leaves neither a socket handle nor a stream behind in the client record.
    EXPECT_EQ(record->connectionreadhandle, -1);
    EXPECT_EQ(record->readStream, nullptr);
}

// The wrong-name certificate names only wrong.example.invalid. The client reports an IP mismatch
// when it connects by address and a hostname mismatch when it connects by name. The last lambda
// names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, SslTransportTest,
    testing::Values(SslCase{"GoodCertificateByAddress", Certificate::Good, "127.0.0.1", nullptr},
                    SslCase{"GoodCertificateByName", Certificate::Good, "localhost", nullptr},
                    SslCase{"WrongAddress", Certificate::WrongName, "127.0.0.1", "IP address mismatch"},
                    SslCase{"WrongName", Certificate::WrongName, "localhost", "hostname mismatch"},
                    SslCase{"Expired", Certificate::Expired, "127.0.0.1", "certificate has expired"},
                    SslCase{"Untrusted", Certificate::Untrusted, "127.0.0.1", "self-signed certificate"}),
    [](const testing::TestParamInfo<SslCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace teleskiff
