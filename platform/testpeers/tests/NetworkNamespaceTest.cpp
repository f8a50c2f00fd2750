/*
 * Tests NetworkNamespace. Functions run inside a separate namespace with loopback up while the
 * test process stays outside. Started functions run alongside the caller and report their exit
 * code. Commands report their status and combined output. Abnormal exits and timeouts throw. A
 * listener inside is unreachable from the host. Destruction stops peers and removes the named
 * namespace. Every fixture test skips when unavailableReason gives a reason.
 */
#include "NetworkNamespace.h"

#include "LoopbackClient.h"
#include "LoopbackPorts.h"
#include "ProcessChecks.h"
#include "ProgramSearch.h"
#include "Readiness.h"
#include "ScratchFolder.h"
#include "XvncServer.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace platform::testpeers {
namespace {

using namespace std::chrono_literals;

// Identifies the current network namespace by the inode of /proc/self/ns/net. Processes in the
// same namespace see the same inode. Returns 0 when stat fails.
ino_t networkNamespaceIdentity() {
    struct stat status{};
    return ::stat("/proc/self/ns/net", &status) == 0 ? status.st_ino : 0;
}

// ip netns keeps a file per named namespace under /run/netns, so its presence shows the namespace
// still exists.
std::filesystem::path namespaceHandle(const std::string& name) { return "/run/netns/" + name; }

// `ip netns list` prints one namespace a line: its name, then possibly " (id: N)".
bool listedByIp(const std::string& name) {
    // Reads only the first word of each line and skips the rest, so the " (id: N)" suffix is never
    // compared with a name.
    std::istringstream lines(runCommand({"ip", "netns", "list"}).output);
    std::string listed;
    while (lines >> listed) {
        if (listed == name) {
            return true;
        }
        lines.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return false;
}

class NetworkNamespaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto reason = NetworkNamespace::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
    }

    ScratchFolder scratch;
};

TEST_F(NetworkNamespaceTest, FunctionRunsInsideWithLoopbackUp) {
    NetworkNamespace network;
    const ino_t hostNamespace = networkNamespaceIdentity();

    const int inside = network.runInside([hostNamespace] {
        const ino_t own = networkNamespaceIdentity();
        // Both a failed stat and a shared namespace give 1. Only 42 proves the function ran in
        // another namespace it could identify.
        return own != 0 && own != hostNamespace ? 42 : 1;
    });

    EXPECT_EQ(inside, 42);
    // runInside leaves the test process in its original namespace.
    EXPECT_EQ(networkNamespaceIdentity(), hostNamespace);
    const auto link = network.run({"ip", "-o", "link", "show", "lo"});
    EXPECT_EQ(link.exitStatus, 0) << link.output;
    // ip -o prints the flags as a comma list such as <LOOPBACK,UP,LOWER_UP>. ",UP," appears only
    // when lo is up.
    EXPECT_NE(link.output.find(",UP,"), std::string::npos) << link.output;
}

// The child waits for a file only this side writes after the start returned, so the start
// must not wait for the child.
TEST_F(NetworkNamespaceTest, StartedFunctionRunsWhileThisSideActsAndFinishGivesItsExitCode) {
    NetworkNamespace network;
    const std::filesystem::path go = scratch.path() / "go";

    const pid_t child = network.startInside([go] { return waitForNonEmptyFile(go, 60s) ? 42 : 1; });
    { std::ofstream(go) << "go"; }

    // The function's return value comes back as the exit code once the child ends within 60 s.
    EXPECT_EQ(network.finishInside(child, 60s), 42);
}

TEST_F(NetworkNamespaceTest, RunReportsExitStatusAndOutput) {
    NetworkNamespace network;

    const auto result = network.run({"sh", "-c", "echo out; echo err >&2; exit 3"});

    EXPECT_EQ(result.exitStatus, 3);
    // stdout and stderr both land in output, in the order written.
    EXPECT_EQ(result.output, "out\nerr\n");
}

TEST_F(NetworkNamespaceTest, FunctionThatDoesNotReturnNormallyThrows) {
    NetworkNamespace network;

    // The child dies by SIGKILL, so there is no exit code and runInside throws.
    EXPECT_THROW(network.runInside([] { return ::kill(::getpid(), SIGKILL); }), std::runtime_error);
    // The 300 ms timeout ends long before the 30 s sleep, which also throws.
    EXPECT_THROW(network.runInside(
                     [] {
                         std::this_thread::sleep_for(30s);
                         return 0;
                     },
                     300ms),
                 std::runtime_error);
}

TEST_F(NetworkNamespaceTest, ListenerInsideIsReachableOnlyFromInside) {
    if (!findProgram("Xvnc")) {
        GTEST_SKIP() << "Xvnc (tigervnc-standalone-server) is not installed";
    }
    NetworkNamespace network;
    // Free on the host as well, so the refusal below is not someone else's listener.
    const auto port = freeLoopbackPort();
    // The namespace has its own abstract X sockets, so this server may take a display number
    // in use on the host; "-nolisten unix" keeps it away from the shared socket files in /tmp.
    auto& xvnc = network.start({.arguments = {"Xvnc", "-displayfd", "3", "-rfbport", std::to_string(port),
                                              "-interface", "127.0.0.1", "-localhost", "-nolisten", "tcp",
                                              "-nolisten", "unix", "-SecurityTypes", "None"},
                                .logFile = scratch.path() / "xvnc.log",
                                .reportFdNumber = 3});
    // Waits for the display number on descriptor 3 before probing the port from inside.
    ASSERT_TRUE(xvnc.readReportedNumber(platform::testpeers::XvncServer::startTimeout)) << xvnc.logText();

    // Inside, the function waits for the port, then reads the 12-byte RFB banner. A result of 1
    // means no listener in time. A result of 2 means a failed connect or a wrong banner.
    const int inside = network.runInside([port] {
        if (!waitForPort(port, 60s)) {
            return 1;
        }
        const auto connection = connectToLoopback(port);
        return connection.valid() && receiveExactly(connection.get(), 12) == "RFB 003.008\n" ? 0 : 2;
    });

    EXPECT_EQ(inside, 0) << xvnc.logText();
    // From the host the same port is refused, because the listener exists only on the namespace's
    // loopback.
    int error = 0;
    EXPECT_FALSE(connectToLoopback(port, &error).valid());
    EXPECT_EQ(error, ECONNREFUSED);
}

TEST_F(NetworkNamespaceTest, DestructionStopsItsPeersAndDeletesIt) {
    std::string name;
    pid_t peer = -1;
    {
        NetworkNamespace network;
        name = network.name();
        // start returns a reference to the peer, so its pid is taken while the namespace still
        // exists.
        peer = network.start({.arguments = {"sleep", "30"}, .logFile = scratch.path() / "sleep.log"}).pid();
        ASSERT_TRUE(std::filesystem::exists(namespaceHandle(name)));
        ASSERT_TRUE(listedByIp(name));
    }

    // After destruction the peer is gone and reaped. Neither the handle file nor ip's listing
    // shows the name.
    expectGoneAndReaped(peer);
    EXPECT_FALSE(std::filesystem::exists(namespaceHandle(name)));
    EXPECT_FALSE(listedByIp(name));
}

TEST_F(NetworkNamespaceTest, NamesAreUniqueAndCarryThePid) {
    NetworkNamespace first;
    NetworkNamespace second;

    EXPECT_NE(first.name(), second.name());
    // The test process's pid appears somewhere in each name.
    EXPECT_NE(first.name().find(std::to_string(::getpid())), std::string::npos);
}

}  // namespace
}  // namespace platform::testpeers
