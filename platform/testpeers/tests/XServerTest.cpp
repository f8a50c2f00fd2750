/*
 * Starts real Xvnc and Xvfb servers through XvncServer and XvfbServer. It checks that their
 * displays accept X clients and that Xvnc sends the RFB 3.8 banner and offers the given security
 * types. It also checks that a bad option throws with Xvnc's log and that stopping leaves no
 * process. Each test skips when its program is not found.
 */
#include "XvfbServer.h"
#include "XvncServer.h"

#include "LoopbackClient.h"
#include "ProgramSearch.h"
#include "ProcessChecks.h"
#include "ScratchFolder.h"
#include "UniqueFd.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string>

namespace platform::testpeers {
namespace {

// X clients on Linux connect through the abstract socket "@/tmp/.X11-unix/XN" first. Unlike
// the socket file (which a server on another display number in another network namespace,
// or one shutting down, may unlink), only the live server of that display holds it.
bool displayAcceptsClients(int display) {
    // The leading NUL makes this an abstract socket name, which has no file in the filesystem.
    const std::string name = std::string(1, '\0') + "/tmp/.X11-unix/X" + std::to_string(display);
    const UniqueFd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path, name.size());
    // The length covers only the name's bytes. Abstract names are not NUL-terminated, so passing
    // sizeof address would name a different socket.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    return ::connect(client.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

class XvncServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!findProgram("Xvnc")) {
            GTEST_SKIP() << "Xvnc (tigervnc-standalone-server) is not installed";
        }
    }

    ScratchFolder scratch;
};

TEST_F(XvncServerTest, SendsTheBannerThenStopsWithoutLeavingAProcess) {
    XvncServer xvnc(scratch.path() / "xvnc.log");
    const pid_t pid = xvnc.process().pid();
    EXPECT_GE(xvnc.display(), 0);
    EXPECT_TRUE(displayAcceptsClients(xvnc.display()));
    {
        const auto connection = connectToLoopback(xvnc.port());
        ASSERT_TRUE(connection.valid());
        // An RFB server opens with a 12-byte version string, and "RFB 003.008\n" is protocol 3.8.
        EXPECT_EQ(receiveExactly(connection.get(), 12), "RFB 003.008\n");
    }

    xvnc.process().stop();

    expectGoneAndReaped(pid);
    int error = 0;
    // The RFB listener went with the process, so connecting is refused.
    EXPECT_FALSE(connectToLoopback(xvnc.port(), &error).valid());
    EXPECT_EQ(error, ECONNREFUSED);
}

TEST_F(XvncServerTest, OffersTheSecurityTypesItWasGiven) {
    XvncServer xvnc(scratch.path() / "xvnc.log", {"-geometry", "320x200"}, "None");
    const auto connection = connectToLoopback(xvnc.port());
    ASSERT_TRUE(connection.valid());
    ASSERT_EQ(receiveExactly(connection.get(), 12), "RFB 003.008\n");
    // Answering with version 3.8 makes the server send its security types: a count byte, then one
    // byte per type.
    ASSERT_EQ(::send(connection.get(), "RFB 003.008\n", 12, MSG_NOSIGNAL), 12);

    // One security type offered: None (1).
    EXPECT_EQ(receiveExactly(connection.get(), 2), std::string("\x01\x01", 2));
}

TEST_F(XvncServerTest, StartFailureThrowsWithTheLog) {
    try {
        // Xvnc rejects the option and exits without reporting a display, and the port was not
        // lost. The message must therefore carry both the constructor's text and Xvnc's complaint
        // from the log.
        XvncServer xvnc(scratch.path() / "xvnc.log", {"-no-such-option"});
        FAIL() << "Xvnc started with an unknown option";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("Xvnc reported no display"), std::string::npos) << message;
        EXPECT_NE(message.find("Unrecognized option: -no-such-option"), std::string::npos) << message;
    }
}

TEST(XvfbServerTest, ServesADisplayThenStopsWithoutLeavingAProcess) {
    if (!findProgram("Xvfb")) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    ScratchFolder scratch;
    XvfbServer xvfb(scratch.path() / "xvfb.log", {"-screen", "0", "320x200x24"});
    const pid_t pid = xvfb.process().pid();
    EXPECT_TRUE(displayAcceptsClients(xvfb.display()));
    EXPECT_EQ(xvfb.displayName(), ":" + std::to_string(xvfb.display()));

    xvfb.process().stop();

    expectGoneAndReaped(pid);
}

}  // namespace
}  // namespace platform::testpeers
