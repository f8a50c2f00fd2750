// The program as a user runs it, with reverse connections on, inside a network namespace of the
// test's own: Xvfb, Xvnc, Teleskiff, vncconfig and xdotool all run there (an X display found
// with -displayfd is an abstract socket, which belongs to one namespace), so the listener on
// every interface never reaches the host's network. Xvnc connects with vncconfig -connect, the
// panel is accepted with the keyboard, and the connection window shows Xvnc's screen with the
// login saved for the peer's address. With a miniupnpd gateway in front of the namespace, the
// listener's port is mapped too, and quitting takes the mapping away. Root only.

#include "CommandResult.h"
#include "MiniupnpdGateway.h"
#include "NetworkNamespace.h"
#include "PeerProcess.h"
#include "ProgramSearch.h"
#include "QBXKeyChainPassword.h"
#include "QBXPasswordPanel.h"
#include "ScratchFolder.h"
#include "SecretServiceSession.h"
#include "WindowColourCheck.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Where the build put the Teleskiff program (defined in a source the build makes).
extern const char* const teleskiffProgram;

namespace teleskiff {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testpeers::CommandResult;
using platform::testpeers::MiniupnpdGateway;
using platform::testpeers::NetworkNamespace;
using platform::testpeers::PeerProcess;

constexpr int reportFd = 3;
constexpr int firstOwnDisplay = 400;
constexpr int lastOwnDisplay = 899;
constexpr int displayAttempts = 5;
constexpr std::uint16_t reversePort = 5500;
constexpr std::uint16_t hostPort = 5999;  // the stored host's port, to which its saved login is bound
constexpr const char* hostName = "Reverse";
constexpr const char* password = "skiff-pw";
// Xvnc's desktop, which the connection window must show (within the rounding of a 16-bit pixel
// format).
constexpr std::uint32_t screenColour = 0x3366cc;
constexpr const char* screenColourName = "#3366cc";
constexpr unsigned colourTolerance = 16;

bool waitFor(const std::function<bool()>& condition, std::chrono::seconds patience = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

struct ProgramCase {
    const char* name;
    bool gateway;  // port mapping on, behind miniupnpd; otherwise the namespace has only lo
};

void PrintTo(const ProgramCase& value, std::ostream* out) { *out << value.name; }

class TeleskiffReverseProgramTest : public ::testing::TestWithParam<ProgramCase> {
protected:
    void SetUp() override {
        if (auto reason = GetParam().gateway ? MiniupnpdGateway::unavailableReason() : NetworkNamespace::unavailableReason())
            GTEST_SKIP() << *reason;
        for (const char* program : {"Xvfb", "Xvnc", "vncpasswd", "vncconfig", "xdotool", "xsetroot", "ss"}) {
            if (!platform::testpeers::findProgram(program)) GTEST_SKIP() << program << " is not installed";
        }
        if (!platform::SecretServiceSession::available()) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
        for (const char* folder : {"home", "config/preferences", "cache", "state", "runtime"})
            fs::create_directories(scratch.path() / folder);
        fs::permissions(scratch.path() / "runtime", fs::perms::owner_all);
        if (GetParam().gateway) {
            fs::create_directories(scratch.path() / "gateway");
            gateway = std::make_unique<MiniupnpdGateway>(scratch.path() / "gateway");
        } else {
            ownNamespace = std::make_unique<NetworkNamespace>();
        }
    }

    void TearDown() override {
        if (program) program->stop();
    }

    NetworkNamespace& inside() { return gateway ? gateway->lan() : *ownNamespace; }

    // An X server started inside, and its display name. Not with -displayfd's own search: X
    // servers in other namespaces (the host's too) search the same numbers, each finds the
    // number free in its own namespace, and the lock file they share then ends one of them. A
    // number far above those searches, free of a lock, is taken instead (another try when the
    // lock is lost after all); -displayfd still tells when it is ready.
    std::string startXServer(const std::vector<std::string>& arguments, const std::string& log) {
        std::mt19937 random(std::random_device{}());
        std::uniform_int_distribution<int> numbers(firstOwnDisplay, lastOwnDisplay);
        for (int attempt = 0; attempt < displayAttempts; ++attempt) {
            const int number = numbers(random);
            if (fs::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
            std::vector<std::string> command{arguments.front(), ":" + std::to_string(number), "-displayfd",
                                             std::to_string(reportFd), "-nolisten", "tcp"};
            command.insert(command.end(), arguments.begin() + 1, arguments.end());
            PeerProcess& server = inside().start(
                {.arguments = command, .logFile = scratch.path() / log, .reportFdNumber = reportFd});
            xServers.push_back(&server);
            if (server.readReportedNumber(60s) == number) return ":" + std::to_string(number);
            server.stop();
        }
        throw std::runtime_error(arguments.front() + " found no display: " + logs());
    }

    CommandResult runInside(const std::vector<std::string>& arguments) {
        try {
            return inside().run(arguments);
        } catch (const std::runtime_error& failure) {
            std::string command;
            for (const std::string& argument : arguments) command += argument + " ";
            throw std::runtime_error(command + ": " + failure.what() + "\n" + logs());
        }
    }

    CommandResult xdotool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"env", "DISPLAY=" + screen, "xdotool"});
        return runInside(arguments);
    }

    std::vector<std::string> windowsNamed(const std::string& title) {
        std::istringstream lines(xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}).output);
        std::vector<std::string> ids;
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) ids.push_back(line);
        return ids;
    }

    std::optional<std::string> waitForWindow(const std::string& title) {
        std::optional<std::string> found;
        waitFor([&] {
            const std::vector<std::string> ids = windowsNamed(title);
            if (!ids.empty()) found = ids.front();
            return found.has_value();
        });
        return found;
    }

    // Without a window manager the X server gives the focus as it is asked, once the window is
    // viewable; asked too early the request fails (and "windowfocus --sync" would wait for ever),
    // so it is asked again until the server reports it.
    bool focus(const std::string& window) {
        return waitFor([&] {
            xdotool({"windowfocus", window});
            const std::string focused = xdotool({"getwindowfocus"}).output;
            return focused.substr(0, focused.find('\n')) == window;
        });
    }

    void saveLogin() {
        const platform::KeychainAttributes binding = QBXPasswordPanel::loginBinding({"127.0.0.1", hostPort});
        std::map<std::string, std::string> attributes(binding.begin(), binding.end());
        attributes["service"] = QBXKeyChainPassword::serviceForItem(hostName);
        attributes["account"] = hostName;
        platform::SecretServiceSession::shared().storeFromOutside(attributes, std::string("Password=") + password);
    }

    void storePreferences() {
        std::ofstream file(scratch.path() / "config/preferences/Teleskiff.plist");
        file << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>skiffhosts</key><array><dict><key>hostname</key><string>)"
             << hostName << "</string><key>networkaddresses</key><string>127.0.0.1</string><key>portnumber</key><integer>"
             << hostPort << "</integer></dict></array>"
             << "<key>allowreverseconnection</key><true/><key>reverseportnumber</key><integer>" << reversePort
             << "</integer><key>allowreverseportmapping</key>" << (GetParam().gateway ? "<true/>" : "<false/>")
             << "</dict></plist>\n";
    }

    void startProgram() {
        const fs::path& folder = scratch.path();
        program = std::make_unique<PeerProcess>(PeerProcess::Options{
            .arguments = inside().argumentsInside({teleskiffProgram}),
            .extraEnvironment = {"DISPLAY=" + screen, "HOME=" + (folder / "home").string(),
                                 "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                 "XDG_CACHE_HOME=" + (folder / "cache").string(),
                                 "XDG_STATE_HOME=" + (folder / "state").string(),
                                 // The test's own user: no other test's copy of the program to hand over to.
                                 "XDG_RUNTIME_DIR=" + (folder / "runtime").string()},
            .logFile = folder / "teleskiff.log",
        });
    }

    // What the program and the X servers said, for failure messages.
    std::string logs() const {
        std::string text = "Teleskiff:\n" + (program ? program->logText() : std::string());
        for (PeerProcess* server : xServers) text += "\nX server:\n" + server->logText();
        return text;
    }

    std::vector<std::string> expectedMapping() const {
        return {"TCP " + std::to_string(reversePort) + "->" + MiniupnpdGateway::lanAddress + ":" + std::to_string(reversePort)};
    }

    platform::testpeers::ScratchFolder scratch;
    std::unique_ptr<MiniupnpdGateway> gateway;
    std::unique_ptr<NetworkNamespace> ownNamespace;
    std::unique_ptr<PeerProcess> program;
    std::vector<PeerProcess*> xServers;  // owned by the namespace
    std::string screen;
};

TEST_P(TeleskiffReverseProgramTest, AcceptedServerShowsItsScreenAndQuittingEndsEverything) {
    screen = startXServer({"Xvfb", "-screen", "0", "1280x1024x24"}, "xvfb.log");
    const fs::path passwordFile = scratch.path() / "xvnc.passwd";
    ASSERT_EQ(platform::testpeers::runCommand({"sh", "-c", std::string("echo ") + password + " | vncpasswd -f > \"$0\"",
                                               passwordFile.string()})
                  .exitStatus,
              0);
    const std::string server = startXServer({"Xvnc", "-rfbport", "5901", "-localhost", "-SecurityTypes", "VncAuth",
                                             "-rfbauth", passwordFile.string(), "-UseBlacklist=0", "-geometry",
                                             "320x240", "-depth", "24"},
                                            "xvnc.log");
    ASSERT_EQ(runInside({"xsetroot", "-display", server, "-solid", screenColourName}).exitStatus, 0);
    // Also points this process, and so the program, at the keyring's bus (a socket path, which
    // the namespace does not hide).
    saveLogin();
    storePreferences();
    startProgram();
    ASSERT_TRUE(waitForWindow("Teleskiff")) << logs();

    // The listener opens as the launch finishes, after the host list window is shown. Looked
    // for without connecting, which the program would take for a server.
    ASSERT_TRUE(waitFor([&] { return !runInside({"ss", "-ltnH", "sport = :" + std::to_string(reversePort)}).output.empty(); }))
        << logs();
    ASSERT_EQ(runInside({"vncconfig", "-display", server, "-connect", "127.0.0.1::" + std::to_string(reversePort)}).exitStatus, 0);
    const std::optional<std::string> panel = waitForWindow("Incoming Connection");
    ASSERT_TRUE(panel) << logs();
    ASSERT_TRUE(focus(*panel));
    xdotool({"key", "Return"});

    const std::optional<std::string> window = waitForWindow(hostName);
    ASSERT_TRUE(window) << logs();
    const unsigned long windowId = std::stoul(*window);
    const std::string display = screen;
    // Xlib's connection to the display must come from inside the namespace: a child that joined it.
    const auto showsTheScreen = [&] { return windowPixelNear(display, windowId, 10, screenColour, colourTolerance); };
    EXPECT_EQ(inside().runInside([&] { return waitFor(showsTheScreen) ? 0 : 1; }, std::chrono::minutes(2)), 0)
        << logs();
    if (gateway) {
        EXPECT_TRUE(waitFor([&] { return gateway->listedMappings() == expectedMapping(); })) << gateway->logText();
    }

    ASSERT_TRUE(focus(windowsNamed("Teleskiff").at(0)));
    const auto quitAsked = std::chrono::steady_clock::now();
    xdotool({"key", "ctrl+q"});
    ASSERT_TRUE(waitFor([&] { return !program->isRunning(); })) << logs();
    const auto quitTook = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quitAsked);
    // A figure for the report; the machine's load decides it, so nothing is asserted on it.
    RecordProperty("quit_ms", static_cast<int>(quitTook.count()));
    std::cout << "quitting took " << quitTook.count() << " ms (with the key press and the polling)\n";
    const std::optional<int> status = program->waitStatus();
    ASSERT_TRUE(status && WIFEXITED(*status)) << logs();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << logs();
    if (gateway) {
        EXPECT_TRUE(gateway->listedMappings().empty()) << gateway->logText();
    }
}

INSTANTIATE_TEST_SUITE_P(Networks, TeleskiffReverseProgramTest,
                         ::testing::Values(ProgramCase{"OnlyLoopback", false}, ProgramCase{"BehindAGatewayWithMapping", true}),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace teleskiff
