/*
 * Connects NetworkConnection to a local Xvnc server in three ways, by IPv4 address, by IPv6
 * address and by host name. Each run checks the start of the RFB handshake, then destroys the
 * connection and compares every status line recorded along the way. SetUp skips the test when no
 * Xvnc program is found. Otherwise it creates an XvncServer that logs into the scratch folder.
 */
#include "ClientSocketIO.h"
#include "NetworkConnection.h"
#include "ProgramSearch.h"
#include "ScratchFolder.h"
#include "StatusRecorder.h"
#include "TestPreferences.h"
#include "XvncServer.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using Lines = std::vector<std::string>;

class XvncTransportTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        TestPreferences::isolated();
        // Checking before the server is created makes a machine without Xvnc report a skip, not a
        // failure.
        if (!platform::testpeers::findProgram("Xvnc")) GTEST_SKIP() << "Xvnc (tigervnc-standalone-server) is not installed";
        xvnc_ = std::make_unique<platform::testpeers::XvncServer>(scratch_.path() / "xvnc.log");
    }

    // scratch_ is declared before xvnc_, so it is built first and destroyed last, and the log path
    // stays valid for the server's whole life.
    platform::testpeers::ScratchFolder scratch_;
    std::unique_ptr<platform::testpeers::XvncServer> xvnc_;
};

TEST_P(XvncTransportTest, ConnectsTalksRfbAndClosesInOrder) {
    const std::string host = GetParam();
    StatusRecorder statuses;
    auto connection = NetworkConnection::withHosts({host}, xvnc_->port());

    ASSERT_TRUE(connection->connectWithSettings(TestPreferences::hostSettings("None")));
    client* record = connection->clientstruct();
    std::array<char, 12> banner{};
    // The server speaks first with its 12-byte version banner; a return of 1 means all 12 bytes
    // arrived.
    ASSERT_EQ(readExactlyFromClient(record, banner.data(), 12), 1);
    EXPECT_EQ(std::string(banner.data(), banner.size()), "RFB 003.008\n");
    // The server offers its security types once the client names its version: one type, None.
    ASSERT_EQ(writeToClient(record, "RFB 003.008\n", 12), 1);
    std::array<unsigned char, 2> securityTypes{};
    ASSERT_EQ(readExactlyFromClient(record, securityTypes.data(), 2), 1);
    // The first byte is the number of types that follow and the second is the type itself, so {1,
    // 1} is one type, type 1.
    EXPECT_EQ(securityTypes, (std::array<unsigned char, 2>{1, 1}));
    // Destroying the connection here, while statuses still records, puts the close-down lines into
    // the list checked next.
    connection.reset();

    // Connecting yields the first three lines and the reset the last four, in this exact order.
    EXPECT_EQ(statuses.lines(), (Lines{"-1 Trying " + host + "...", "1 Connected.", "1 Connected to " + host,
                                       "will close", "-4 Shutdown in progress.", "-4 deallocating.", "-5 closed."}));
}

INSTANTIATE_TEST_SUITE_P(Names, XvncTransportTest, testing::Values("127.0.0.1", "::1", "localhost"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? std::string("IPv4") : info.index == 1 ? "IPv6" : "Name";
                         });

}  // namespace
}  // namespace teleskiff
