// The program as a user starts it, on the test's own Xvfb with HOME and the XDG folders in a
// scratch folder: what start-up does to the cache and the stored host list, the road from the
// host list to a working connection window, staying open when the last connection window closes
// and quitting, a crash that the next start offers to mail, a display that hangs up on it, one
// copy per user however it is started again, and servers that avahi-daemon in a network
// namespace announces.

#include "AvahiDaemon.h"
#include "AvahiPublication.h"
#include "CommandResult.h"
#include "HangingUpDisplay.h"
#include "ImageComparison.h"
#include "PeerProcess.h"
#include "ProgramSearch.h"
#include "QBXKeyChainPassword.h"
#include "QBXPasswordPanel.h"
#include "ScratchFolder.h"
#include "SecretServiceSession.h"
#include "SystemBusSession.h"
#include "Value.h"
#include "WindowCloseRequest.h"
#include "XDisplayClients.h"
#include "XvncServer.h"
#include "XvncWithPassword.h"
#include "XwdReader.h"
#include "PropertyListFile.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Where the build put the Teleskiff program (defined in a source the build makes).
extern const char* const teleskiffProgram;

namespace teleskiff {
namespace {

namespace fs = std::filesystem;
using platform::testpeers::requestWindowClose;
using platform::testpeers::runCommand;

std::string contentsOf(const fs::path& file) {
    std::ifstream stream(file);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::seconds patience = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return true;
}

struct Host {
    std::string name;
    std::string addresses;
    int port = 5900;
    std::string extra;  // more plist keys of the entry, as XML
};

// The host list's rows, from the window's top-left corner (the menu bar, the search field and
// the table's header above them).
constexpr int firstRowY = 89;
constexpr int secondRowY = 119;
constexpr int rowX = 45;

class TeleskiffProgramTest : public testing::Test {
protected:
    void SetUp() override {
        if (!platform::testpeers::findProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        for (const char* folder : {"home", "config/preferences", "cache", "state", "runtime"})
            fs::create_directories(scratch_.path() / folder);
        fs::permissions(runtimeFolder(), fs::perms::owner_all);
    }

    void TearDown() override {
        if (program_) program_->stop();
    }

    fs::path preferencesFile() const { return scratch_.path() / "config/preferences/Teleskiff.plist"; }
    fs::path cacheFolder() const { return scratch_.path() / "cache"; }
    fs::path crashReports() const { return scratch_.path() / "state/Teleskiff/CrashReporter"; }
    // The user's runtime folder, where a start finds the copy already running: each test has its
    // own, as each has its own user.
    fs::path runtimeFolder() const { return scratch_.path() / "runtime"; }

    // `preferences`: more keys of the domain, as XML.
    void storeHosts(const std::vector<Host>& hosts, const std::string& preferences = {}) {
        std::ofstream file(preferencesFile());
        file << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>)" << preferences << "<key>skiffhosts</key><array>";
        for (const Host& host : hosts) {
            file << "<dict><key>hostname</key><string>" << host.name << "</string><key>networkaddresses</key><string>"
                 << host.addresses << "</string><key>portnumber</key><integer>" << host.port << "</integer>"
                 << host.extra << "</dict>";
        }
        file << "</array></dict></plist>\n";
    }

    // `before` goes in front of the program's path (a wrapper such as env).
    void startProgram(std::vector<std::string> before = {}) { program_ = startCopy(std::move(before)); }

    // A start of the program by the same user, whatever else of it runs.
    std::unique_ptr<platform::testpeers::PeerProcess> startCopy(std::vector<std::string> before = {}) {
        const fs::path& folder = scratch_.path();
        before.push_back(teleskiffProgram);
        return std::make_unique<platform::testpeers::PeerProcess>(platform::testpeers::PeerProcess::Options{
            .arguments = before,
            .extraEnvironment = {"HOME=" + (folder / "home").string(), "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                 "XDG_CACHE_HOME=" + (folder / "cache").string(),
                                 "XDG_STATE_HOME=" + (folder / "state").string(),
                                 "XDG_RUNTIME_DIR=" + runtimeFolder().string()},
            .logFile = folder / ("teleskiff-" + std::to_string(++starts_) + ".log"),
        });
    }

    // The ids of the program's visible windows with exactly this title. xdotool gives up the whole
    // search when a window it looks at goes meanwhile (an X error in its output instead of ids),
    // which windows coming and going on a loaded machine make happen: such a search is made again.
    // `owner`: only the windows of that process.
    std::vector<std::string> windowsNamed(const std::string& title, std::optional<pid_t> owner = std::nullopt) {
        constexpr int searches = 50;
        std::vector<std::string> ids;
        std::vector<std::string> search{"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"};
        if (owner) search.insert(search.begin() + 2, {"--all", "--pid", std::to_string(*owner)});
        for (int attempt = 0; attempt < searches; ++attempt) {
            const platform::testpeers::CommandResult found = runCommand(search);
            ids.clear();
            bool onlyIds = true;
            std::istringstream lines(found.output);
            for (std::string line; std::getline(lines, line);) {
                if (line.empty()) continue;
                if (line.find_first_not_of("0123456789") == std::string::npos) {
                    ids.push_back(line);
                } else {
                    onlyIds = false;
                }
            }
            if (onlyIds) break;
        }
        return ids;
    }

    // A visible window with this title, once there is one; empty when none came.
    std::string windowNamed(const std::string& title) {
        std::string id;
        waitFor([&] {
            const std::vector<std::string> ids = windowsNamed(title);
            if (!ids.empty()) id = ids.front();
            return !id.empty();
        });
        return id;
    }

    bool waitForWindow(const std::string& title, std::size_t count = 1) {
        return waitFor([&] { return windowsNamed(title).size() >= count; });
    }

    // Without a window manager the X server gives the focus as it is asked.
    void focus(const std::string& window) { runCommand({"xdotool", "windowfocus", "--sync", window}); }

    // The window with the keyboard focus; what a window manager would show as active.
    static std::string focusedWindow() {
        const std::string focused = runCommand({"xdotool", "getwindowfocus"}).output;
        return focused.substr(0, focused.find('\n'));
    }

    // A point of the host list window, from its top-left corner.
    void doubleClickInHostList(int x, int y) {
        const std::string window = windowNamed("Teleskiff");
        if (window.empty()) return;
        focus(window);
        runCommand({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "--repeat",
                    "2", "--delay", "80", "1"});
    }

    // Double-clicks a row of the host list until a window of that title shows. On a loaded
    // machine a double-click can come too early for the table or arrive as two clicks; one more
    // on a host that is already connecting does nothing.
    bool openFromHostList(int rowY, const std::string& title) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            doubleClickInHostList(rowX, rowY);
            const auto shown = [&] { return !windowsNamed(title).empty(); };
            if (waitFor(shown, std::chrono::seconds(20))) return true;
        }
        return false;
    }

    // Ctrl+Q in the host list window; the program's exit status.
    std::optional<int> quit() {
        const std::string hostList = windowNamed("Teleskiff");
        if (hostList.empty()) return std::nullopt;
        focus(hostList);
        runCommand({"xdotool", "key", "ctrl+q"});
        return exitStatus();
    }

    // Once the program has ended by itself; nothing when it was killed or still runs a minute on.
    std::optional<int> exitStatus() { return exitStatusOf(*program_); }

    static std::optional<int> exitStatusOf(platform::testpeers::PeerProcess& copy,
                                           std::chrono::seconds patience = std::chrono::seconds(60)) {
        if (!waitFor([&] { return !copy.isRunning(); }, patience)) return std::nullopt;
        const std::optional<int> status = copy.waitStatus();
        return status && WIFEXITED(*status) ? std::optional<int>(WEXITSTATUS(*status)) : std::nullopt;
    }

    // As the window manager's close button asks it, the only way a user closes the host list.
    void closeHostList() {
        const std::string hostList = windowNamed("Teleskiff");
        ASSERT_FALSE(hostList.empty());
        ASSERT_TRUE(requestWindowClose(std::getenv("DISPLAY"), hostList));
        ASSERT_TRUE(waitFor([&] { return windowsNamed("Teleskiff").empty() || !program_->isRunning(); }));
    }

    bool hasCrashReport() const { return fs::exists(crashReports()) && !fs::is_empty(crashReports()); }

    std::string programLog() const { return program_ ? program_->logText() : std::string(); }

    platform::testpeers::ScratchFolder scratch_;
    std::unique_ptr<platform::testpeers::PeerProcess> program_;
    int starts_ = 0;
};

TEST_F(TeleskiffProgramTest, StartRemovesTheCacheFolderCleansTheStoredListAndShowsIt) {
    fs::create_directories(cacheFolder() / "Teleskiff/x");
    storeHosts({{"Kept", "192.0.2.1", 5901, "<key>connectionstatus</key><integer>1</integer>"
                                           "<key>connectionstatustext</key><string>Connected.</string>"}});

    startProgram();

    ASSERT_TRUE(waitForWindow("Teleskiff")) << programLog();
    EXPECT_FALSE(fs::exists(cacheFolder() / "Teleskiff"));
    EXPECT_NE(programLog().find("Removing " + (cacheFolder() / "Teleskiff").string()), std::string::npos) << programLog();
    EXPECT_EQ(quit(), 0) << programLog();
    const std::string stored = contentsOf(preferencesFile());
    EXPECT_NE(stored.find("<string>Kept</string>"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("connectionstatus"), std::string::npos) << stored;
}

// One host gets in with the login kept in the keyring; the other waits in the credentials panel
// when the user quits.
TEST_F(TeleskiffProgramTest, ConnectedHostTakesTypedKeysAndQuittingEndsEveryConnection) {
    for (const char* program : {"Xvnc", "vncpasswd", "xev"}) {
        if (!platform::testpeers::findProgram(program)) GTEST_SKIP() << program << " is not installed";
    }
    if (!platform::SecretServiceSession::available()) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
    const platform::SecretServiceSession& keyring = platform::SecretServiceSession::shared();
    XvncWithPassword xvnc(scratch_.path(), "640x480");
    const CredentialsDestination destination{"127.0.0.1", xvnc.port()};
    const platform::KeychainAttributes binding = QBXPasswordPanel::loginBinding(destination);
    std::map<std::string, std::string> login(binding.begin(), binding.end());
    login["service"] = QBXKeyChainPassword::serviceForItem("Road");
    login["account"] = "Road";
    keyring.storeFromOutside(login, std::string("Password=") + XvncWithPassword::password);
    storeHosts({{"Road", "127.0.0.1", xvnc.port(), ""}, {"Waiting", "127.0.0.1", xvnc.port(), ""}});
    XDisplayClients remote(xvnc.displayName(), scratch_.path());
    const std::size_t clientsGoneAtStart = occurrences(xvnc.logText(), "Connections: closed");

    startProgram();
    ASSERT_TRUE(waitForWindow("Teleskiff")) << programLog();
    ASSERT_TRUE(openFromHostList(firstRowY, "Road")) << programLog() << xvnc.logText();

    const fs::path xev = remote.start({"xev", "-root", "-event", "keyboard"});
    focus(windowNamed("Road"));
    // xev may not listen yet: a key nobody types here marks its start.
    ASSERT_TRUE(waitFor([&] {
        runCommand({"xdotool", "key", "F12"});
        return contentsOf(xev).find("F12") != std::string::npos;
    })) << programLog();
    runCommand({"xdotool", "type", "--delay", "20", "ab"});
    EXPECT_TRUE(waitFor([&] {
        const std::string seen = contentsOf(xev);
        const auto a = seen.find("keysym 0x61, a)");
        return a != std::string::npos && seen.find("keysym 0x62, b)", a) != std::string::npos;
    })) << contentsOf(xev);

    ASSERT_TRUE(openFromHostList(secondRowY, "Authenticate for Waiting")) << programLog();

    EXPECT_EQ(quit(), 0) << programLog();
    EXPECT_TRUE(waitFor([&] { return occurrences(xvnc.logText(), "Connections: closed") == clientsGoneAtStart + 2; }))
        << xvnc.logText();
    EXPECT_FALSE(fs::exists(crashReports()) && !fs::is_empty(crashReports()));
}

// Qt would abort the process, and the crash handler would write a report of it.
TEST_F(TeleskiffProgramTest, WithoutADisplayItSaysSoAndExitsWithoutACrashReport) {
    startProgram({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"});

    ASSERT_TRUE(waitFor([&] { return !program_->isRunning(); })) << programLog();
    const std::optional<int> status = program_->waitStatus();
    ASSERT_TRUE(status && WIFEXITED(*status)) << programLog();
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_NE(programLog().find("Teleskiff: cannot connect to the display"), std::string::npos) << programLog();
    EXPECT_FALSE(hasCrashReport());
}

// A loaded X server was seen to hang up on a new client before its connection was set up. When
// the one it hangs up on is Qt's own, the display check before it having got through, Qt is left
// with no platform to run on.
TEST_F(TeleskiffProgramTest, ADisplayThatHangsUpAfterTheCheckEndsTheStartWithoutACrashReport) {
    const HangingUpDisplay display(std::getenv("DISPLAY"));
    startProgram({"env", "DISPLAY=" + display.displayName()});

    EXPECT_EQ(exitStatus(), 1) << programLog();
    EXPECT_NE(programLog().find("Teleskiff: cannot connect to the display"), std::string::npos) << programLog();
    EXPECT_GE(display.clientsHungUpOn(), 1) << programLog();
    EXPECT_FALSE(hasCrashReport());
}

// The crash-report check only records the build at a first start: nothing for a terminal.
TEST_F(TeleskiffProgramTest, FirstStartRecordsTheBuildWithoutAWordOfItOnStandardError) {
    startProgram();
    ASSERT_TRUE(waitForWindow("Teleskiff")) << programLog();
    ASSERT_EQ(quit(), 0) << programLog();

    EXPECT_NE(contentsOf(preferencesFile()).find("<key>QBXCrashReporter.lastCrashVersion</key>"), std::string::npos);
    EXPECT_EQ(programLog().find("correct version"), std::string::npos) << programLog();
}

TEST_F(TeleskiffProgramTest, CrashLeavesAReportThatTheNextStartOffers) {
    storeHosts({{"Kept", "192.0.2.1", 5901, ""}});
    // The first start of a version only remembers it and the date.
    startProgram();
    ASSERT_TRUE(waitForWindow("Teleskiff")) << programLog();
    ASSERT_EQ(quit(), 0) << programLog();

    startProgram();
    ASSERT_TRUE(waitForWindow("Teleskiff")) << programLog();
    ::kill(program_->pid(), SIGSEGV);
    ASSERT_TRUE(waitFor([&] { return !program_->isRunning(); }));
    ASSERT_TRUE(fs::exists(crashReports()));
    std::vector<fs::path> reports;
    for (const fs::directory_entry& entry : fs::directory_iterator(crashReports())) reports.push_back(entry.path());
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0].filename().string().rfind("Teleskiff_", 0), 0U) << reports[0];
    EXPECT_NE(contentsOf(reports[0]).find("11"), std::string::npos);

    startProgram();
    // The host list and the alert that offers the report.
    EXPECT_TRUE(waitForWindow("Teleskiff", 2)) << programLog();
}

// ---- staying open ---------------------------------------------------------------------------------

// How the last connection window goes while the host list is closed.
enum class LastWindowEnd { closeCommand, serverStopped };

struct LastWindowCase {
    const char* name;
    LastWindowEnd end;
};

void PrintTo(const LastWindowCase& lastWindow, std::ostream* out) {
    *out << lastWindow.name;
}

class TeleskiffStaysOpenTest : public TeleskiffProgramTest {
protected:
    void SetUp() override {
        TeleskiffProgramTest::SetUp();
        if (IsSkipped()) return;
        if (!platform::testpeers::findProgram("Xvnc")) GTEST_SKIP() << "Xvnc is not installed";
        xvnc_ = std::make_unique<platform::testpeers::XvncServer>(scratch_.path() / "xvnc.log",
                                                                  std::vector<std::string>{"-geometry", "320x240"});
        storeHosts({{"Road", "127.0.0.1", xvnc_->port(), ""}});
    }

    // The program with the connection window of "Road" open and the host list closed.
    void connectAndCloseTheHostList() {
        startProgram();
        ASSERT_TRUE(waitForWindow("Teleskiff")) << programLog();
        ASSERT_TRUE(openFromHostList(firstRowY, "Road")) << programLog() << xvnc_->process().logText();
        closeHostList();
        ASSERT_TRUE(program_->isRunning()) << programLog();
    }

    std::unique_ptr<platform::testpeers::XvncServer> xvnc_;
};

class TeleskiffLastWindowTest : public TeleskiffStaysOpenTest, public testing::WithParamInterface<LastWindowCase> {};

TEST_P(TeleskiffLastWindowTest, TheProgramStaysAndShowsTheHostListAgainWhichThenQuitsWhenClosed) {
    ASSERT_NO_FATAL_FAILURE(connectAndCloseTheHostList());

    if (GetParam().end == LastWindowEnd::closeCommand) {
        focus(windowNamed("Road"));
        runCommand({"xdotool", "key", "super+w"});
    } else {
        xvnc_->process().stop();
    }

    ASSERT_TRUE(waitFor([&] {
        return !program_->isRunning() || (windowsNamed("Road").empty() && !windowsNamed("Teleskiff").empty());
    })) << programLog();
    ASSERT_TRUE(program_->isRunning()) << programLog();
    // Nothing is open any more.
    closeHostList();
    EXPECT_EQ(exitStatus(), 0) << programLog();
}

INSTANTIATE_TEST_SUITE_P(Table, TeleskiffLastWindowTest,
                         testing::Values(LastWindowCase{"ClosedBySuperW", LastWindowEnd::closeCommand},
                                         LastWindowCase{"ServerStopped", LastWindowEnd::serverStopped}),
                         [](const testing::TestParamInfo<LastWindowCase>& info) { return info.param.name; });

TEST_F(TeleskiffStaysOpenTest, SuperQInTheConnectionWindowQuitsWithTheHostListClosed) {
    ASSERT_NO_FATAL_FAILURE(connectAndCloseTheHostList());

    focus(windowNamed("Road"));
    runCommand({"xdotool", "key", "super+q"});

    EXPECT_EQ(exitStatus(), 0) << programLog();
    EXPECT_FALSE(hasCrashReport());
}

// ---- one copy per user ---------------------------------------------------------------------------

// Started again while a connection is open and the host list closed, the program's only way back
// to the host list short of ending the connection: the running copy shows it, and the new start
// ends before it touches what the running copy keeps.
TEST_F(TeleskiffStaysOpenTest, ASecondStartBringsTheClosedHostListForwardAndEndsWithoutWritingAnything) {
    ASSERT_NO_FATAL_FAILURE(connectAndCloseTheHostList());
    const std::string storedBefore = contentsOf(preferencesFile());
    const fs::file_time_type writtenBefore = fs::last_write_time(preferencesFile());
    const fs::path cached = cacheFolder() / "Teleskiff" / "kept";
    fs::create_directories(cached.parent_path());
    std::ofstream(cached) << "the running copy's\n";

    const std::unique_ptr<platform::testpeers::PeerProcess> second = startCopy();

    EXPECT_EQ(exitStatusOf(*second, std::chrono::seconds(20)), 0) << second->logText();
    ASSERT_TRUE(program_->isRunning()) << programLog();
    // The answer may reach the new start before the X server has shown the window.
    std::vector<std::string> hostLists;
    ASSERT_TRUE(waitFor([&] {
        hostLists = windowsNamed("Teleskiff", program_->pid());
        return !hostLists.empty();
    })) << programLog();
    ASSERT_EQ(hostLists.size(), 1U) << programLog();
    EXPECT_TRUE(waitFor([&] { return focusedWindow() == hostLists.front(); })) << focusedWindow();
    EXPECT_EQ(windowsNamed("Teleskiff").size(), 1U);
    EXPECT_EQ(windowsNamed("Road").size(), 1U);
    EXPECT_EQ(contentsOf(preferencesFile()), storedBefore);
    EXPECT_EQ(fs::last_write_time(preferencesFile()), writtenBefore);
    EXPECT_TRUE(fs::exists(cached));
}

TEST_F(TeleskiffProgramTest, TwoStartsAtOnceLeaveOneCopyRunning) {
    std::vector<std::unique_ptr<platform::testpeers::PeerProcess>> copies;
    copies.push_back(startCopy());
    copies.push_back(startCopy());

    const auto running = [&] {
        return std::count_if(copies.begin(), copies.end(), [](const auto& copy) { return copy->isRunning(); });
    };
    ASSERT_TRUE(waitFor([&] { return running() <= 1; })) << copies[0]->logText() << copies[1]->logText();
    ASSERT_EQ(running(), 1) << copies[0]->logText() << copies[1]->logText();
    const auto stays = copies[0]->isRunning() ? 0 : 1;
    EXPECT_EQ(exitStatusOf(*copies[1 - stays]), 0) << copies[1 - stays]->logText();
    program_ = std::move(copies[stays]);
    ASSERT_TRUE(waitForWindow("Teleskiff")) << programLog();
    EXPECT_EQ(windowsNamed("Teleskiff").size(), 1U);
    EXPECT_EQ(quit(), 0) << programLog();
}

// How the copy that a new start finds stopped answering.
struct LeftCopyCase {
    const char* name;
    int signal;  // SIGKILL: it is gone, its socket left behind; SIGSTOP: it hangs
};

void PrintTo(const LeftCopyCase& left, std::ostream* out) { *out << left.name; }

class TeleskiffLeftCopyTest : public TeleskiffProgramTest, public testing::WithParamInterface<LeftCopyCase> {};

TEST_P(TeleskiffLeftCopyTest, ACopyThatNoLongerAnswersDoesNotStopTheNextStart) {
    startProgram();
    ASSERT_TRUE(waitForWindow("Teleskiff")) << programLog();
    const fs::path socket = runtimeFolder() / "Teleskiff";
    ASSERT_TRUE(fs::is_socket(socket)) << programLog();
    const std::unique_ptr<platform::testpeers::PeerProcess> left = std::move(program_);
    ASSERT_EQ(::kill(left->pid(), GetParam().signal), 0);
    if (GetParam().signal == SIGKILL) {
        ASSERT_TRUE(waitFor([&] { return !left->isRunning(); }));
        ASSERT_TRUE(fs::is_socket(socket));
    }

    startProgram();

    ASSERT_TRUE(waitFor([&] { return !windowsNamed("Teleskiff", program_->pid()).empty() || !program_->isRunning(); }))
        << programLog();
    ASSERT_TRUE(program_->isRunning()) << programLog();
    // The new copy is the one a later start now finds.
    const std::unique_ptr<platform::testpeers::PeerProcess> later = startCopy();
    EXPECT_EQ(exitStatusOf(*later, std::chrono::seconds(20)), 0) << later->logText();
    EXPECT_TRUE(program_->isRunning()) << programLog();
    ::kill(left->pid(), SIGCONT);
}

INSTANTIATE_TEST_SUITE_P(Table, TeleskiffLeftCopyTest,
                         testing::Values(LeftCopyCase{"Killed", SIGKILL}, LeftCopyCase{"Hung", SIGSTOP}),
                         [](const testing::TestParamInfo<LeftCopyCase>& info) { return info.param.name; });

// ---- discovery ------------------------------------------------------------------------------------

// The program finds servers that avahi-daemon announces: the daemon runs in a network namespace
// of the test's own on the test's private system bus, which the program reaches through
// DBUS_SYSTEM_BUS_ADDRESS (set for this process and all it starts).
class TeleskiffDiscoveryTest : public TeleskiffProgramTest {
protected:
    void SetUp() override {
        TeleskiffProgramTest::SetUp();
        if (IsSkipped()) return;
        if (auto reason = platform::bonjour::SystemBusSession::unavailableReason()) GTEST_SKIP() << *reason;
    }

    static std::string discoveredName(std::uint16_t port) {
        return std::string(platform::bonjour::AvahiDaemon::hostName) + ":" + std::to_string(port);
    }

    // The stored entries whose "bonjourname" is `name`.
    std::vector<platform::plist::Dictionary> storedEntriesNamed(const std::string& name) const {
        std::string error;
        const std::optional<platform::plist::Value> stored = platform::plist::PropertyListFile::read(preferencesFile(), error);
        std::vector<platform::plist::Dictionary> entries;
        const platform::plist::Value* hosts = stored ? stored->find("skiffhosts") : nullptr;
        if (hosts == nullptr || hosts->asArray() == nullptr) return entries;
        for (const platform::plist::Value& host : *hosts->asArray()) {
            const platform::plist::Value* bonjourName = host.find("bonjourname");
            if (bonjourName && bonjourName->toString() == name && host.asDictionary()) entries.push_back(*host.asDictionary());
        }
        return entries;
    }

    static std::string valueOf(const platform::plist::Dictionary& entry, const std::string& key) {
        const auto found = entry.find(key);
        return found == entry.end() ? std::string() : found->second.toString();
    }

    bool waitForStoredImage(const std::string& name, const std::string& image) {
        return waitFor([&] {
            const auto entries = storedEntriesNamed(name);
            return entries.size() == 1 && fs::path(valueOf(entries[0], "connectionimage")).filename() == image;
        });
    }
};

TEST_F(TeleskiffDiscoveryTest, APanelcastServerIsListedWithItsImageWhichGoesWithItAndIsOneEntryAfterARestart) {
    constexpr std::uint16_t port = 5901;
    const std::string name = discoveredName(port);
    platform::bonjour::AvahiDaemon daemon(platform::bonjour::AvahiDaemon::Options{.startNow = false});
    storeHosts({});

    startProgram();
    ASSERT_TRUE(waitForWindow("Teleskiff")) << programLog();
    // No daemon yet: the program waits for one.
    ASSERT_TRUE(waitFor([&] { return programLog().find("waiting for the Avahi daemon") != std::string::npos; }))
        << programLog();
    daemon.start();
    auto publication = std::make_unique<platform::bonjour::AvahiPublication>("Panel", "_rfb._tcp", port,
                                                                             std::vector<std::string>{"programname=panelcast"});
    ASSERT_TRUE(waitForStoredImage(name, "StatusPanelcast.png")) << programLog() << daemon.logText();
    const platform::plist::Dictionary shown = storedEntriesNamed(name).front();
    EXPECT_EQ(shown.at("connectiontype"), platform::plist::Value(2));
    EXPECT_EQ(valueOf(shown, "hostname"), name);
    EXPECT_EQ(valueOf(shown, "networkaddresses"), std::string(platform::bonjour::AvahiDaemon::hostName) + ".local, 127.0.0.1");
    EXPECT_EQ(valueOf(shown, "portnumber"), std::to_string(port));
    EXPECT_TRUE(fs::is_regular_file(valueOf(shown, "connectionimage"))) << valueOf(shown, "connectionimage");

    publication->stop();
    EXPECT_TRUE(waitFor([&] {
        const auto entries = storedEntriesNamed(name);
        return entries.size() == 1 && !entries[0].contains("connectionimage");
    })) << programLog();
    ASSERT_EQ(quit(), 0) << programLog();

    startProgram();
    ASSERT_TRUE(waitForWindow("Teleskiff")) << programLog();
    publication = std::make_unique<platform::bonjour::AvahiPublication>("Panel", "_rfb._tcp", port,
                                                                        std::vector<std::string>{"programname=panelcast"});
    EXPECT_TRUE(waitForStoredImage(name, "StatusPanelcast.png")) << programLog();
    EXPECT_EQ(occurrences(contentsOf(preferencesFile()), "<key>bonjourname</key>"), 1U) << contentsOf(preferencesFile());
    EXPECT_EQ(quit(), 0) << programLog();
}

// The login is kept for the addresses and port discovery gives the entry: it goes out silently.
TEST_F(TeleskiffDiscoveryTest, WithTheAutoconnectActionAFoundServersWindowOpensOnItsScreen) {
    for (const char* program : {"Xvnc", "vncpasswd", "xsetroot", "xwd"}) {
        if (!platform::testpeers::findProgram(program)) GTEST_SKIP() << program << " is not installed";
    }
    if (!platform::SecretServiceSession::available()) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
    platform::bonjour::AvahiDaemon daemon;
    XvncWithPassword xvnc(scratch_.path(), "320x240");
    XDisplayClients remote(xvnc.displayName(), scratch_.path());
    remote.run({"xsetroot", "-mod", "3", "5", "-fg", "#c04020", "-bg", "#2060a0"});
    const std::string name = discoveredName(xvnc.port());
    const std::string addresses = std::string(platform::bonjour::AvahiDaemon::hostName) + ".local, 127.0.0.1";
    const platform::KeychainAttributes binding = QBXPasswordPanel::loginBinding({addresses, xvnc.port()});
    std::map<std::string, std::string> login(binding.begin(), binding.end());
    login["service"] = QBXKeyChainPassword::serviceForItem(name);
    login["account"] = name;
    platform::SecretServiceSession::shared().storeFromOutside(login, std::string("Password=") + XvncWithPassword::password);
    storeHosts({}, "<key>bonjourconnectionactionindex</key><integer>1</integer>");

    startProgram();
    ASSERT_TRUE(waitForWindow("Teleskiff")) << programLog();
    const platform::bonjour::AvahiPublication publication("Office screen", "_rfb._tcp", xvnc.port());
    ASSERT_TRUE(waitForWindow(name)) << programLog() << xvnc.logText();

    XDisplayClients local(std::getenv("DISPLAY"), scratch_.path());
    const fs::path grab = scratch_.path() / "window.xwd";
    std::string description;
    // The view is the window's bottom part, below its menu bar.
    EXPECT_TRUE(waitFor([&] {
        local.run({"xwd", "-id", windowNamed(name), "-silent", "-out", grab.string()});
        const ChannelImage window = XwdReader::read(grab);
        const std::size_t top = window.height >= 240 ? window.height - 240 : 0;
        const ImageComparison comparison(window.region(0, top, 320, 240), remote.grab(), 0);
        description = comparison.description();
        return comparison.matches();
    })) << description;
    EXPECT_EQ(quit(), 0) << programLog();
}

}  // namespace
}  // namespace teleskiff
