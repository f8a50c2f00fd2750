#include "CommandResult.h"
#include "LibraryStoreFixture.h"
#include "PeerProcess.h"
#include "ProgramSearch.h"
#include "ScreenGrab.h"
#include "ScratchFolder.h"
#include "WindowCloseRequest.h"
#include "WindowLook.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <set>
#include <tuple>

#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <sstream>
#include <thread>

// Where the build put the Cinebrook program (defined in a source the build makes).
extern const char* const cinebrookProgram;
// Where the build put the folder of test movies (defined in a source the build makes).
extern const char* const cinebrookTestMovies;

namespace cinebrook::testing {
namespace {

using namespace platform::testpeers;
using namespace std::chrono_literals;

std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class CinebrookProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"Xvfb", "xdotool"})
            if (!findProgram(program)) GTEST_SKIP() << program << " is not installed";
        xvfb_ = std::make_unique<XvfbServer>(scratch_.path() / "xvfb.log", std::vector<std::string>{"-screen", "0", "1024x768x24"});
        std::filesystem::create_directories(home());
    }

    std::filesystem::path home() const { return scratch_.path() / "home"; }
    std::filesystem::path storeFolder() const { return scratch_.path() / "data" / "Cinebrook"; }
    std::filesystem::path storeFile() const { return storeFolder() / "Cinebrook.xml"; }
    std::filesystem::path runtimeFolder(const std::string& name = "runtime") const { return scratch_.path() / name; }

    // runtime: the runtime folder's name, another for a Cinebrook on another machine.
    std::unique_ptr<PeerProcess> startProgram(const std::string& runtime = "runtime") {
        const std::string base = scratch_.path().string();
        std::filesystem::create_directories(runtimeFolder(runtime));
        ::chmod(runtimeFolder(runtime).c_str(), 0700);
        return std::make_unique<PeerProcess>(PeerProcess::Options{
            {cinebrookProgram},
            {"HOME=" + home().string(), "XDG_DATA_HOME=" + base + "/data", "XDG_CONFIG_HOME=" + base + "/config",
             "XDG_RUNTIME_DIR=" + runtimeFolder(runtime).string(), "DISPLAY=" + xvfb_->displayName(),
             "QT_QPA_PLATFORM=xcb"},
            {},
            scratch_.path() / ("cinebrook-" + std::to_string(++started_) + ".log")});
    }

    // A folder of movies to import: clip.mp4, and notes.txt when withSkippedFile.
    std::filesystem::path movieFolder(bool withSkippedFile) {
        const std::filesystem::path folder = scratch_.path() / "movies";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(std::filesystem::path(cinebrookTestMovies) / "clip.mp4", folder / "clip.mp4",
                                   std::filesystem::copy_options::overwrite_existing);
        if (withSkippedFile) std::ofstream(folder / "notes.txt") << "not a movie\n";
        return folder;
    }

    // Item > Import..., the folder's path typed into the open panel. True once the import has
    // made its first item's thumbnail (the import runs in one go after that).
    bool importThroughTheMenu(const std::filesystem::path& folder, const std::string& window, PeerProcess& program);
    // The program's shown alert, a window other than `except`; "" when none shows within 60 s.
    std::string waitForOtherWindow(PeerProcess& program, const std::string& except);
    // Imports a folder with a file the import skips, and opens the log from the alert.
    std::string openImportLog(const std::string& window, PeerProcess& program);
    bool windowShown(const std::string& title, PeerProcess& program) {
        return xdotool({"search", "--all", "--onlyvisible", "--pid", std::to_string(program.pid()), "--name", title}, program)
                   .exitStatus == 0;
    }
    std::set<std::string> visibleWindowIds(PeerProcess& program) {
        const CommandResult found =
            xdotool({"search", "--all", "--onlyvisible", "--pid", std::to_string(program.pid()), "--class", "cinebrook"}, program);
        std::set<std::string> ids;
        std::istringstream lines(found.output);
        for (std::string id; std::getline(lines, id);)
            if (!id.empty()) ids.insert(id);
        return ids;
    }
    bool storeHoldsTheClip() const { return fileText(storeFile()).find((scratch_.path() / "movies" / "clip.mp4").string()) != std::string::npos; }

    // A command that does not finish counts as failed, with what the program logged.
    CommandResult xdotool(std::vector<std::string> arguments, PeerProcess& program) {
        arguments.insert(arguments.begin(), {"env", "DISPLAY=" + xvfb_->displayName(), "xdotool"});
        try {
            return runCommand(arguments, 60s);
        } catch (const std::runtime_error& error) {
            return {-1, std::string(error.what()) + "\nprogram log:\n" + program.logText()};
        }
    }

    std::string waitForWindow(const std::string& title, PeerProcess& program,
                              std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Double-clicks the first imported item (clip.mp4); the player window's id, "" when it
    // does not show.
    std::string openPlayerOnFirstItem(const std::string& window, PeerProcess& program);
    // The window's frame as the preferences store frames; "" when xdotool cannot tell.
    std::string frameText(const std::string& window, PeerProcess& program);
    // A string the preferences file holds under the key; "" when it holds none.
    std::string savedPreference(const std::string& key) const;
    // The window's place on the screen; empty when xdotool cannot tell.
    ScreenRect windowRect(const std::string& window, PeerProcess& program);
    // Waits for the screen to show the window as it must look; "" once it does, else what was
    // missing at the end. The last screen seen is kept in the scratch folder.
    std::string waitForLook(const std::string& window, const WindowLook& look, PeerProcess& program);
    // The program's window that a click at (x, y) of the target window opens; "" when none
    // shows. A click sent while a loaded program is busy may be lost, so it is sent again.
    std::string opensByClicking(const std::string& target, int x, int y, PeerProcess& program);

    ScratchFolder scratch_;
    std::unique_ptr<XvfbServer> xvfb_;
    int started_ = 0;
};

// The id of the program's shown window with that title; "" when the program ends or none
// shows within the limit.
std::string CinebrookProgramTest::waitForWindow(const std::string& title, PeerProcess& program,
                                               std::chrono::milliseconds limit) {
    for (auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
        if (!program.isRunning()) return {};
        CommandResult found = xdotool(
            {"search", "--all", "--onlyvisible", "--pid", std::to_string(program.pid()), "--name", title}, program);
        if (found.exitStatus == 0) return found.output.substr(0, found.output.find('\n'));
        std::this_thread::sleep_for(100ms);
    }
    return {};
}

std::string CinebrookProgramTest::waitForOtherWindow(PeerProcess& program, const std::string& except) {
    for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
        if (!program.isRunning()) return {};
        CommandResult found =
            xdotool({"search", "--all", "--onlyvisible", "--pid", std::to_string(program.pid()), "--class", "cinebrook"},
                    program);
        std::istringstream windows(found.output);
        for (std::string window; std::getline(windows, window);) {
            if (window.empty() || window == except) continue;
            // An alert has no title of its own and shows the program's name; the progress window
            // ("Importing Items") stays a moment after an import, the open panel ("Open") may
            // still be mapped while the import runs.
            if (xdotool({"getwindowname", window}, program).output == "Cinebrook\n") return window;
        }
        std::this_thread::sleep_for(100ms);
    }
    return {};
}

bool CinebrookProgramTest::importThroughTheMenu(const std::filesystem::path& folder, const std::string& window,
                                                PeerProcess& program) {
    // Without a window manager keyboard focus follows the pointer. Keys sent while a loaded
    // program is still busy may be lost, so the menu is asked for again until the panel shows.
    std::string panel;
    for (int attempt = 0; attempt < 4 && panel.empty(); ++attempt) {
        if (xdotool({"mousemove", "--window", window, "200", "200", "click", "1", "key", "alt+i", "Down", "Return"}, program)
                .exitStatus != 0)
            return false;
        panel = waitForWindow("^Open$", program, 15s);
    }
    if (panel.empty()) return false;
    // The typed path opens its completion list, a window of its own: the first Return takes the
    // completion and closes the list, the second opens the folder.
    const std::set<std::string> beforeTyping = visibleWindowIds(program);
    if (xdotool({"mousemove", "--window", panel, "100", "100", "type", folder.string()}, program).exitStatus != 0) return false;
    std::string list;
    for (auto deadline = std::chrono::steady_clock::now() + 15s; list.empty() && std::chrono::steady_clock::now() < deadline;) {
        for (const std::string& shown : visibleWindowIds(program))
            if (!beforeTyping.count(shown)) list = shown;
        if (list.empty()) std::this_thread::sleep_for(50ms);
    }
    if (xdotool({"key", "Return"}, program).exitStatus != 0) return false;
    if (!list.empty()) {
        for (auto deadline = std::chrono::steady_clock::now() + 15s;
             visibleWindowIds(program).count(list) && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(50ms);
        if (xdotool({"key", "Return"}, program).exitStatus != 0) return false;
    }
    const std::filesystem::path thumbnail = storeFolder() / "thumbs" / "00000001.png";
    for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
        if (std::filesystem::exists(thumbnail)) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

std::string CinebrookProgramTest::openImportLog(const std::string& window, PeerProcess& program) {
    if (!importThroughTheMenu(movieFolder(true), window, program)) return {};
    const std::string alert = waitForOtherWindow(program, window);  // "Can not import some items." OK, Log
    if (alert.empty()) return {};
    CommandResult geometry = xdotool({"getwindowgeometry", "--shell", alert}, program);
    const auto number = [&](const std::string& name) {
        const std::size_t at = geometry.output.find(name + "=");
        return at == std::string::npos ? 0 : std::stoi(geometry.output.substr(at + name.size() + 1));
    };
    // "Log" is the right-hand button at the bottom; a click reaches it whatever has the focus.
    const std::string x = std::to_string(number("WIDTH") - 45), y = std::to_string(number("HEIGHT") - 22);
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (xdotool({"mousemove", "--window", alert, x, y, "click", "1"}, program).exitStatus != 0) return {};
        if (std::string log = waitForWindow("^Import Log$", program, 15s); !log.empty()) return log;
    }
    return {};
}

std::string CinebrookProgramTest::openPlayerOnFirstItem(const std::string& window, PeerProcess& program) {
    // The first row's title cell, under the table's header. A double-click sent while a loaded
    // program is still busy may arrive as two clicks, so it is sent again until the player shows.
    std::string player;
    for (int attempt = 0; attempt < 4 && player.empty(); ++attempt) {
        if (xdotool({"mousemove", "--window", window, "360", "100", "click", "--repeat", "2", "--delay", "80", "1"}, program)
                .exitStatus != 0)
            return {};
        player = waitForWindow("^clip\\.mp4$", program, 15s);
    }
    return player;
}

std::string CinebrookProgramTest::frameText(const std::string& window, PeerProcess& program) {
    const CommandResult geometry = xdotool({"getwindowgeometry", "--shell", window}, program);
    if (geometry.exitStatus != 0) return {};
    const auto number = [&](const std::string& name) {
        const std::size_t at = geometry.output.find("\n" + name + "=");
        return at == std::string::npos ? std::string("?") : std::to_string(std::stoi(geometry.output.substr(at + name.size() + 2)));
    };
    return "{{" + number("X") + ", " + number("Y") + "}, {" + number("WIDTH") + ", " + number("HEIGHT") + "}}";
}

std::string CinebrookProgramTest::savedPreference(const std::string& key) const {
    const std::string plist = fileText(scratch_.path() / "config" / "preferences" / "Cinebrook.plist");
    const std::string keyElement = "<key>" + key + "</key>";
    const std::size_t keyAt = plist.find(keyElement);
    if (keyAt == std::string::npos) return {};
    const std::size_t start = plist.find("<string>", keyAt + keyElement.size());
    const std::size_t end = plist.find("</string>", start);
    if (start == std::string::npos || end == std::string::npos) return {};
    return plist.substr(start + 8, end - start - 8);
}

ScreenRect CinebrookProgramTest::windowRect(const std::string& window, PeerProcess& program) {
    const CommandResult geometry = xdotool({"getwindowgeometry", "--shell", window}, program);
    const auto number = [&](const std::string& name) {
        const std::size_t at = geometry.output.find("\n" + name + "=");
        return at == std::string::npos ? 0 : std::stoi(geometry.output.substr(at + name.size() + 2));
    };
    if (geometry.exitStatus != 0) return {};
    return {number("X"), number("Y"), number("WIDTH"), number("HEIGHT")};
}

std::string CinebrookProgramTest::waitForLook(const std::string& window, const WindowLook& look, PeerProcess& program) {
    std::string missing = "no screen";
    for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
        const ScreenRect rect = windowRect(window, program);
        if (const std::optional<ScreenPixels> screen = grabScreen(xvfb_->displayName())) {
            missing = missingFromLook(*screen, rect, look);
            screen->savePpm(scratch_.path() / (std::string(look.name) + ".ppm"));
            if (missing.empty()) return missing;
        }
        std::this_thread::sleep_for(200ms);
    }
    return missing;
}

std::string CinebrookProgramTest::opensByClicking(const std::string& target, int x, int y, PeerProcess& program) {
    const std::set<std::string> before = visibleWindowIds(program);
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (xdotool({"mousemove", "--window", target, std::to_string(x), std::to_string(y), "click", "1"}, program).exitStatus != 0)
            return {};
        for (auto deadline = std::chrono::steady_clock::now() + 15s; std::chrono::steady_clock::now() < deadline;) {
            for (const std::string& shown : visibleWindowIds(program))
                if (!before.count(shown)) return shown;
            std::this_thread::sleep_for(100ms);
        }
    }
    return {};
}

bool exitsWithin(PeerProcess& program, std::chrono::milliseconds limit) {
    for (auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
        if (!program.isRunning()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return !program.isRunning();
}

TEST_F(CinebrookProgramTest, OpensItsWindowThenSavesAndQuitsFromTheKeyboard) {
    auto program = startProgram();
    const std::string window = waitForWindow("^Cinebrook$", *program);
    ASSERT_FALSE(window.empty()) << "no window; the program logged:\n" << program->logText();
    EXPECT_TRUE(std::filesystem::is_regular_file(storeFile())) << "the store is made at start";

    // Without a window manager keyboard focus follows the pointer.
    for (const std::vector<std::string>& step : {std::vector<std::string>{"mousemove", "--window", window, "200", "200", "click", "1"},
                                                 std::vector<std::string>{"key", "ctrl+s"}, std::vector<std::string>{"key", "ctrl+q"}}) {
        CommandResult done = xdotool(step, *program);
        ASSERT_EQ(done.exitStatus, 0) << done.output;
    }

    ASSERT_TRUE(exitsWithin(*program, 60s)) << program->logText();
    ASSERT_TRUE(program->waitStatus().has_value());
    EXPECT_TRUE(WIFEXITED(*program->waitStatus()) && WEXITSTATUS(*program->waitStatus()) == 0) << program->logText();
    EXPECT_TRUE(std::filesystem::is_regular_file(storeFile()));
    if (auto xmllint = findProgram("xmllint")) {
        CommandResult lint = runCommand({xmllint->string(), "--noout", storeFile().string()});
        EXPECT_EQ(lint.exitStatus, 0) << lint.output;
    }
}

bool exitedWith(PeerProcess& program, int status) {
    return program.waitStatus() && WIFEXITED(*program.waitStatus()) && WEXITSTATUS(*program.waitStatus()) == status;
}

TEST_F(CinebrookProgramTest, TermSignalRunsTheQuitSequenceAndSavesWhatWasImported) {
    auto program = startProgram();
    const std::string window = waitForWindow("^Cinebrook$", *program);
    ASSERT_FALSE(window.empty()) << program->logText();
    ASSERT_TRUE(importThroughTheMenu(movieFolder(false), window, *program)) << program->logText();
    EXPECT_FALSE(storeHoldsTheClip()) << "nothing is saved before the quit";

    ASSERT_EQ(::kill(program->pid(), SIGTERM), 0);

    ASSERT_TRUE(exitsWithin(*program, 60s)) << program->logText();
    EXPECT_TRUE(exitedWith(*program, 0)) << program->logText();
    EXPECT_TRUE(storeHoldsTheClip()) << fileText(storeFile());
}

TEST_F(CinebrookProgramTest, ClosingTheMainWindowThenTheLogWindowQuitsAndSaves) {
    auto program = startProgram();
    const std::string window = waitForWindow("^Cinebrook$", *program);
    ASSERT_FALSE(window.empty()) << program->logText();
    const std::string log = openImportLog(window, *program);
    ASSERT_FALSE(log.empty()) << program->logText();

    ASSERT_TRUE(requestWindowClose(xvfb_->displayName(), window));
    for (auto deadline = std::chrono::steady_clock::now() + 60s;
         windowShown("^Cinebrook$", *program) && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(100ms);
    ASSERT_FALSE(windowShown("^Cinebrook$", *program));
    EXPECT_TRUE(program->isRunning()) << "the log window is still shown";

    ASSERT_TRUE(requestWindowClose(xvfb_->displayName(), log));

    ASSERT_TRUE(exitsWithin(*program, 60s)) << program->logText();
    EXPECT_TRUE(exitedWith(*program, 0)) << program->logText();
    EXPECT_TRUE(storeHoldsTheClip()) << fileText(storeFile());
}

// What the screen shows of the library grid: its dark ground between the cells, and the test
// pattern's saturated colours of the thumbnails on it.
struct GridOnScreen {
    int groundPixels = 0;
    int thumbnailPixels = 0;
    bool shown() const { return groundPixels > 20000 && thumbnailPixels > 60000; }
};

GridOnScreen gridOnScreen(const ScreenPixels& screen) {
    GridOnScreen seen;
    seen.groundPixels = screen.count([](std::uint32_t pixel) { return pixel == 0x262626u; });
    seen.thumbnailPixels = screen.count([](std::uint32_t pixel) {
        const int red = int(pixel >> 16 & 0xff), green = int(pixel >> 8 & 0xff), blue = int(pixel & 0xff);
        return std::max({red, green, blue}) - std::min({red, green, blue}) > 150;
    });
    return seen;
}

// Waits for the grid with its thumbnails; the last screen seen is kept in the scratch folder.
GridOnScreen waitForGrid(const std::string& displayName, const std::filesystem::path& keep) {
    GridOnScreen seen;
    for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
        if (const std::optional<ScreenPixels> screen = grabScreen(displayName)) {
            seen = gridOnScreen(*screen);
            screen->savePpm(keep);
            if (seen.shown()) return seen;
        }
        std::this_thread::sleep_for(200ms);
    }
    return seen;
}

TEST_F(CinebrookProgramTest, TheGridShowsAPageOfImportedThumbnailsAndASecondStartOpensOnIt) {
    // The grid chosen, in pages of 30.
    std::filesystem::create_directories(scratch_.path() / "config" / "preferences");
    std::ofstream(scratch_.path() / "config" / "preferences" / "Cinebrook.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>optTabViewMainIndex</key><integer>1</integer>\n<key>optMaxResultsType</key><integer>2</integer>\n"
           "</dict>\n</plist>\n";
    const std::filesystem::path folder = scratch_.path() / "movies";
    std::filesystem::create_directories(folder);
    for (int number = 1; number <= 30; ++number)
        std::filesystem::copy_file(std::filesystem::path(cinebrookTestMovies) / (number % 2 ? "clip.mp4" : "half-second.mp4"),
                                   folder / ("item-" + std::to_string(number) + ".mp4"));

    auto program = startProgram();
    const std::string window = waitForWindow("^Cinebrook$", *program);
    ASSERT_FALSE(window.empty()) << program->logText();
    ASSERT_TRUE(importThroughTheMenu(folder, window, *program)) << program->logText();
    const std::filesystem::path lastThumbnail = storeFolder() / "thumbs" / "00000030.png";
    for (auto deadline = std::chrono::steady_clock::now() + 60s;
         !std::filesystem::exists(lastThumbnail) && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(std::filesystem::exists(lastThumbnail));
    const GridOnScreen first = waitForGrid(xvfb_->displayName(), scratch_.path() / "grid-first-start.ppm");
    EXPECT_TRUE(first.shown()) << "ground " << first.groundPixels << ", thumbnails " << first.thumbnailPixels;

    // Without a window manager keyboard focus follows the pointer.
    ASSERT_EQ(xdotool({"mousemove", "--window", window, "200", "200", "click", "1"}, *program).exitStatus, 0);
    ASSERT_EQ(xdotool({"key", "ctrl+q"}, *program).exitStatus, 0);
    ASSERT_TRUE(exitsWithin(*program, 60s)) << program->logText();

    auto second = startProgram();
    ASSERT_FALSE(waitForWindow("^Cinebrook$", *second).empty()) << second->logText();
    const GridOnScreen again = waitForGrid(xvfb_->displayName(), scratch_.path() / "grid-second-start.ppm");
    EXPECT_TRUE(again.shown()) << "ground " << again.groundPixels << ", thumbnails " << again.thumbnailPixels;
}

// The player window is a window of the program like any other: closed last, it quits.
TEST_F(CinebrookProgramTest, ADoubleClickedItemOpensThePlayerWhichClosedLastQuitsAndSaves) {
    auto program = startProgram();
    const std::string window = waitForWindow("^Cinebrook$", *program);
    ASSERT_FALSE(window.empty()) << program->logText();
    ASSERT_TRUE(importThroughTheMenu(movieFolder(false), window, *program)) << program->logText();

    const std::string player = openPlayerOnFirstItem(window, *program);
    ASSERT_FALSE(player.empty()) << program->logText();

    ASSERT_TRUE(requestWindowClose(xvfb_->displayName(), window));
    for (auto deadline = std::chrono::steady_clock::now() + 60s;
         windowShown("^Cinebrook$", *program) && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(100ms);
    ASSERT_FALSE(windowShown("^Cinebrook$", *program));
    EXPECT_TRUE(program->isRunning()) << "the player window is still shown";

    ASSERT_TRUE(requestWindowClose(xvfb_->displayName(), player));

    ASSERT_TRUE(exitsWithin(*program, 60s)) << program->logText();
    EXPECT_TRUE(exitedWith(*program, 0)) << program->logText();
    EXPECT_TRUE(storeHoldsTheClip()) << fileText(storeFile());
}

struct QuitCase {
    const char* name;
    bool bySignal;  // else by the Quit command's shortcut, typed into the full-screen player
};

void PrintTo(const QuitCase& c, std::ostream* out) { *out << c.name; }

class CinebrookFullScreenQuitTest : public CinebrookProgramTest, public ::testing::WithParamInterface<QuitCase> {};

// A quit closes every window, the player in full screen too; what it saves is the library and
// the player's windowed frame, not the screen's.
TEST_P(CinebrookFullScreenQuitTest, QuittingWithThePlayerInFullScreenEndsAndSaves) {
    auto program = startProgram();
    const std::string window = waitForWindow("^Cinebrook$", *program);
    ASSERT_FALSE(window.empty()) << program->logText();
    ASSERT_TRUE(importThroughTheMenu(movieFolder(false), window, *program)) << program->logText();
    const std::string player = openPlayerOnFirstItem(window, *program);
    ASSERT_FALSE(player.empty()) << program->logText();
    const std::string screenFrame = "{{0, 0}, {1024, 768}}";
    std::string windowedFrame;

    // Without a window manager keyboard focus follows the pointer. Keys sent while a loaded
    // program is still busy may be lost, so full screen is asked for again until it comes.
    std::string seenFrame;
    for (int attempt = 0; attempt < 4 && seenFrame != screenFrame; ++attempt) {
        windowedFrame = frameText(player, *program);
        ASSERT_NE(windowedFrame, screenFrame);
        ASSERT_EQ(xdotool({"mousemove", "--window", player, "100", "100", "key", "ctrl+f"}, *program).exitStatus, 0);
        for (auto deadline = std::chrono::steady_clock::now() + 15s;
             (seenFrame = frameText(player, *program)) != screenFrame && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(seenFrame, screenFrame) << program->logText();

    if (GetParam().bySignal) ASSERT_EQ(::kill(program->pid(), SIGTERM), 0);
    else ASSERT_EQ(xdotool({"mousemove", "--window", player, "200", "200", "key", "ctrl+q"}, *program).exitStatus, 0);

    ASSERT_TRUE(exitsWithin(*program, 60s)) << program->logText();
    EXPECT_TRUE(exitedWith(*program, 0)) << program->logText();
    EXPECT_TRUE(storeHoldsTheClip()) << fileText(storeFile());
    EXPECT_EQ(savedPreference("rectWindowPlayer"), windowedFrame);
}

INSTANTIATE_TEST_SUITE_P(Ways, CinebrookFullScreenQuitTest,
                         ::testing::Values(QuitCase{"QuitCommand", false}, QuitCase{"TermSignal", true}),
                         [](const auto& info) { return std::string(info.param.name); });

using Ink = WindowLook::Ink;

// The windows as a user sees them: the panel with the item's thumbnail, its fields and buttons;
// the settings with their caption, popups and buttons; the floating windows' light title and
// controls on their dark ground.
const WindowLook informationLook{"information panel", false,
                                 {{"thumbnail", 0, 0, 0.45, 0.3, Ink::picture, 3000},
                                  {"title and path fields", 0, 0.28, 1, 0.2, Ink::onGround, 150},
                                  {"buttons", 0, 0.85, 1, 0.15, Ink::onGround, 150}}};
const WindowLook thumbnailSettingsLook{"thumbnail settings", false,
                                       {{"caption and popups", 0, 0, 1, 0.7, Ink::onGround, 100},
                                        {"buttons", 0, 0.7, 1, 0.3, Ink::onGround, 40}}};
const WindowLook controllerLook{"controller panel", true,
                                {{"title and close button", 0, 0, 1, 0.3, Ink::onGround, 40},
                                 {"buttons and sliders", 0, 0.65, 1, 0.35, Ink::onGround, 200}}};
const WindowLook chapterLook{"chapter window", true,
                             {{"title", 0, 0, 1, 0.08, Ink::onGround, 40}, {"buttons", 0, 0.92, 1, 0.08, Ink::onGround, 25}}};

TEST_F(CinebrookProgramTest, EveryWindowOpensThroughItsCommand) {
    auto program = startProgram();
    const std::string window = waitForWindow("^Cinebrook$", *program);
    ASSERT_FALSE(window.empty()) << program->logText();

    // The settings and help, from the keyboard: keys reach the window under the pointer.
    const auto sendTo = [&](const std::string& target, const std::string& key) {
        return xdotool({"mousemove", "--window", target, "200", "200", "click", "1", "key", key}, *program).exitStatus == 0;
    };
    std::string prefs, help;
    for (int attempt = 0; attempt < 4 && prefs.empty(); ++attempt)
        if (sendTo(window, "ctrl+comma")) prefs = waitForWindow("^Preferences$", *program, 15s);
    EXPECT_FALSE(prefs.empty()) << program->logText();
    // Each window is closed once seen, so that the next command's pointer lands on its window.
    if (!prefs.empty()) {
        EXPECT_TRUE(requestWindowClose(xvfb_->displayName(), prefs));
    }
    for (int attempt = 0; attempt < 4 && help.empty(); ++attempt)
        if (sendTo(window, "F1")) help = waitForWindow("^Cinebrook Help$", *program, 15s);
    EXPECT_FALSE(help.empty()) << program->logText();
    if (!help.empty()) {
        EXPECT_TRUE(requestWindowClose(xvfb_->displayName(), help));
    }

    // An import with a file it skips shows the progress window, then the log.
    const std::string log = openImportLog(window, *program);
    ASSERT_FALSE(log.empty()) << program->logText();
    EXPECT_TRUE(requestWindowClose(xvfb_->displayName(), log));

    // Item > Information... on the imported item (the menu's last command but one), then its New
    // Thumbnail button (Alt+T) opens the thumbnail settings; each shows what it must, and the
    // keys close them again.
    std::string info, settings;
    for (int attempt = 0; attempt < 4 && info.empty(); ++attempt)
        if (xdotool({"mousemove", "--window", window, "360", "100", "click", "1", "key", "alt+i", "Up", "Up", "Return"}, *program)
                .exitStatus == 0)
            info = waitForWindow("^Information$", *program, 15s);
    ASSERT_FALSE(info.empty()) << program->logText();
    EXPECT_EQ(waitForLook(info, informationLook, *program), "");
    // Keys to a window, the pointer on its top left corner (the panel's thumbnail, the settings'
    // caption); a click there gives it the keyboard when another window had it.
    const auto keysTo = [&](const std::string& target, const char* key) {
        return xdotool({"mousemove", "--window", target, "20", "20", "click", "1", "key", key}, *program).exitStatus == 0;
    };
    for (int attempt = 0; attempt < 4 && settings.empty(); ++attempt)
        if (keysTo(info, "alt+t")) settings = waitForWindow("^New Thumbnails$", *program, 15s);
    ASSERT_FALSE(settings.empty()) << program->logText();
    EXPECT_EQ(waitForLook(settings, thumbnailSettingsLook, *program), "");
    for (const auto& [shown, title, key] : {std::tuple{settings, "^New Thumbnails$", "Escape"}, std::tuple{info, "^Information$", "ctrl+w"}}) {
        for (int attempt = 0; attempt < 4 && windowShown(title, *program); ++attempt) {
            keysTo(shown, key);
            for (auto deadline = std::chrono::steady_clock::now() + 15s;
                 windowShown(title, *program) && std::chrono::steady_clock::now() < deadline;)
                std::this_thread::sleep_for(100ms);
        }
        EXPECT_FALSE(windowShown(title, *program)) << title << " closes on " << key;
    }

    const std::string player = openPlayerOnFirstItem(window, *program);
    ASSERT_FALSE(player.empty()) << program->logText();

    // The bar's controller button: icons of a fixed size, the button's middle 54 pixels left of
    // the window's right edge and 15 above its foot. A second click hides the panel again.
    const ScreenRect playerRect = windowRect(player, *program);
    const int controllerX = playerRect.width - 54, controllerY = playerRect.height - 15;
    const std::string controller = opensByClicking(player, controllerX, controllerY, *program);
    ASSERT_FALSE(controller.empty()) << "controller panel\n" << program->logText();
    EXPECT_EQ(waitForLook(controller, controllerLook, *program), "");
    xdotool({"mousemove", "--window", player, std::to_string(controllerX), std::to_string(controllerY), "click", "1"}, *program);

    // The gallery has no title: it shows as a new window of the program. The Window menu ends
    // with Gallery, Chapters and Chapters at Interval, so it is counted from the end.
    // The new window's id, "" when none shows. Keys sent while the program is busy may be lost,
    // so the menu is asked for again.
    const auto opensFromTheWindowMenu = [&](int upsFromTheEnd) -> std::string {
        const std::set<std::string> before = visibleWindowIds(*program);
        // A click on the empty middle of the bar gives the player the keyboard back from a
        // floating window that had it.
        std::vector<std::string> keys{"mousemove", "--window", player, std::to_string(playerRect.width / 2),
                                      std::to_string(controllerY), "click", "1", "key", "alt+w"};
        for (int up = 0; up < upsFromTheEnd; ++up) keys.push_back("Up");
        keys.push_back("Return");
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (xdotool(keys, *program).exitStatus != 0) return {};
            for (auto deadline = std::chrono::steady_clock::now() + 15s; std::chrono::steady_clock::now() < deadline;) {
                for (const std::string& shown : visibleWindowIds(*program))
                    if (!before.count(shown)) return shown;
                std::this_thread::sleep_for(100ms);
            }
        }
        return {};
    };
    // The chapter window takes the keyboard: Escape closes it before the menu is asked again.
    const std::string chapters = opensFromTheWindowMenu(2);
    ASSERT_FALSE(chapters.empty()) << "chapter window\n" << program->logText();
    EXPECT_EQ(waitForLook(chapters, chapterLook, *program), "");
    for (int attempt = 0; attempt < 4 && visibleWindowIds(*program).count(chapters); ++attempt) {
        xdotool({"mousemove", "--window", chapters, "20", "20", "key", "Escape"}, *program);
        for (auto deadline = std::chrono::steady_clock::now() + 15s;
             visibleWindowIds(*program).count(chapters) && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(100ms);
    }
    EXPECT_FALSE(visibleWindowIds(*program).count(chapters)) << "the chapter window closes on Escape";
    EXPECT_FALSE(opensFromTheWindowMenu(3).empty()) << "gallery\n" << program->logText();
    EXPECT_TRUE(program->isRunning()) << program->logText();
    ::kill(program->pid(), SIGTERM);
    EXPECT_TRUE(exitsWithin(*program, 60s)) << program->logText();
}

// What the library window shows: its title and the labels of the items its list shows.
struct Shown {
    std::string title;
    std::set<std::string> labels;
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& shown, std::ostream* out) {
    *out << "title \"" << shown.title << "\", labels";
    for (const std::string& label : shown.labels) *out << ' ' << label;
}

// The library a user made earlier: three labelled items, "Trips" holding the yellow one and
// "Walks" the other two; the tree has no row selected when the program starts.
class CinebrookPlaylistProgramTest : public CinebrookProgramTest {
protected:
    void SetUp() override {
        CinebrookProgramTest::SetUp();
        if (IsSkipped()) return;
        const std::filesystem::path movie = movieFolder(false) / "clip.mp4";
        LibraryStoreFixture()
            .playlist("Trips")
            .playlist("Walks")
            .item({"red", movie, 1, {"Walks"}})
            .item({"yellow", movie, 3, {"Trips"}})
            .item({"green", movie, 4, {"Walks"}})
            .write(storeFile());
        std::filesystem::create_directories(scratch_.path() / "config" / "preferences");
        std::ofstream(scratch_.path() / "config" / "preferences" / "Cinebrook.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "<key>optLastSelectedIndexForPlaylist</key><integer>-1</integer>\n</dict>\n</plist>\n";
    }

    Shown shown(const std::string& window, PeerProcess& program);
    // Waits until the window shows that; what it showed last when it does not within 60 s.
    Shown waitUntilShown(const Shown& expected, const std::string& window, PeerProcess& program);
    bool clickAt(const std::string& window, int x, int y, PeerProcess& program) {
        return xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"}, program)
                   .exitStatus == 0;
    }

    // Places in the window of the layout the program gives a first start on this screen: the
    // first row of the playlist tree, the tree's empty space below its rows, and its + button.
    static constexpr int firstRowX = 60, firstRowY = 27;
    static constexpr int emptySpaceX = 60, emptySpaceY = 400;
    static constexpr int addButtonX = 16, addButtonY = 542;
};

Shown CinebrookPlaylistProgramTest::shown(const std::string& window, PeerProcess& program) {
    Shown seen;
    const CommandResult name = xdotool({"getwindowname", window}, program);
    seen.title = name.output.substr(0, name.output.find('\n'));
    // A label is its colour at 0.8 over the list's white ground, behind the item's title.
    const std::optional<ScreenPixels> screen = grabScreen(xvfb_->displayName());
    if (!screen) return seen;
    screen->savePpm(scratch_.path() / "last-shown.ppm");
    const std::pair<const char*, std::uint32_t> labels[] = {{"red", 0xff3333u}, {"yellow", 0xffff33u}, {"green", 0x33ff33u}};
    for (const auto& [label, colour] : labels)
        if (screen->count([colour](std::uint32_t pixel) { return pixel == colour; }) > 150) seen.labels.insert(label);
    return seen;
}

Shown CinebrookPlaylistProgramTest::waitUntilShown(const Shown& expected, const std::string& window,
                                                                               PeerProcess& program) {
    Shown seen;
    for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
        if ((seen = shown(window, program)) == expected) return seen;
        std::this_thread::sleep_for(100ms);
    }
    return seen;
}

TEST_F(CinebrookPlaylistProgramTest, AClickOnTheTreesEmptySpaceShowsTheWholeLibraryAgain) {
    auto program = startProgram();
    const std::string window = waitForWindow("^Cinebrook$", *program);
    ASSERT_FALSE(window.empty()) << program->logText();
    const Shown library{"Cinebrook", {"green", "red", "yellow"}};
    ASSERT_EQ(waitUntilShown(library, window, *program), library);

    ASSERT_TRUE(clickAt(window, firstRowX, firstRowY, *program));
    const Shown trips{"Trips", {"yellow"}};
    ASSERT_EQ(waitUntilShown(trips, window, *program), trips);

    ASSERT_TRUE(clickAt(window, emptySpaceX, emptySpaceY, *program));
    EXPECT_EQ(waitUntilShown(library, window, *program), library);
}

TEST_F(CinebrookPlaylistProgramTest, ANewPlaylistIsShownEmptyUnderItsName) {
    auto program = startProgram();
    const std::string window = waitForWindow("^Cinebrook$", *program);
    ASSERT_FALSE(window.empty()) << program->logText();
    ASSERT_TRUE(clickAt(window, firstRowX, firstRowY, *program));
    const Shown trips{"Trips", {"yellow"}};
    ASSERT_EQ(waitUntilShown(trips, window, *program), trips);

    ASSERT_TRUE(clickAt(window, addButtonX, addButtonY, *program));
    const Shown created{"New Playlist", {}};
    ASSERT_EQ(waitUntilShown(created, window, *program), created);

    // The new row's title is being edited, its text selected.
    ASSERT_EQ(xdotool({"type", "Road"}, *program).exitStatus, 0);
    ASSERT_EQ(xdotool({"key", "Return"}, *program).exitStatus, 0);
    const Shown named{"Road", {}};
    EXPECT_EQ(waitUntilShown(named, window, *program), named);
}

TEST_F(CinebrookProgramTest, ASecondStartBringsTheRunningMainWindowForwardAndEnds) {
    auto first = startProgram();
    const std::string window = waitForWindow("^Cinebrook$", *first);
    ASSERT_FALSE(window.empty()) << first->logText();
    ASSERT_FALSE(openImportLog(window, *first).empty()) << first->logText();
    ASSERT_TRUE(requestWindowClose(xvfb_->displayName(), window));
    for (auto deadline = std::chrono::steady_clock::now() + 60s;
         windowShown("^Cinebrook$", *first) && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(100ms);
    ASSERT_FALSE(windowShown("^Cinebrook$", *first));

    auto second = startProgram();

    ASSERT_TRUE(exitsWithin(*second, 60s)) << second->logText();
    EXPECT_TRUE(exitedWith(*second, 0)) << second->logText();
    EXPECT_FALSE(waitForWindow("^Cinebrook$", *first).empty()) << first->logText();
    EXPECT_TRUE(first->isRunning());
}

struct LockCase {
    const char* name;
    bool holderIsAnotherCinebrook;  // else the test holds the lock and leaves a dead socket behind
};

void PrintTo(const LockCase& c, std::ostream* out) { *out << c.name; }

class CinebrookLockTest : public CinebrookProgramTest, public ::testing::WithParamInterface<LockCase> {
protected:
    // A socket file nobody listens on, as a Cinebrook that ended without cleaning up leaves.
    void leaveDeadSocket() {
        const std::string path = (runtimeFolder() / "Cinebrook").string();
        std::filesystem::create_directories(runtimeFolder());
        ::chmod(runtimeFolder().c_str(), 0700);
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(socket);
    }
};

TEST_P(CinebrookLockTest, ASecondWriterSaysSoAndEndsWithoutTouchingTheStore) {
    std::unique_ptr<PeerProcess> holder;
    int lockDescriptor = -1;
    if (GetParam().holderIsAnotherCinebrook) {
        holder = startProgram("runtime-elsewhere");
        ASSERT_FALSE(waitForWindow("^Cinebrook$", *holder).empty()) << holder->logText();
    } else {
        std::filesystem::create_directories(storeFolder());
        std::ofstream(storeFile()) << "kept as it is";
        lockDescriptor = ::open(storeFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(::flock(lockDescriptor, LOCK_EX | LOCK_NB), 0);
        leaveDeadSocket();
    }
    const std::string storeBefore = fileText(storeFile());
    const auto storeTimeBefore = std::filesystem::last_write_time(storeFile());

    auto second = startProgram();
    const std::string alert = waitForOtherWindow(*second, "");
    ASSERT_FALSE(alert.empty()) << second->logText();
    EXPECT_TRUE(second->isRunning()) << "the alert waits for the user";
    ASSERT_EQ(xdotool({"mousemove", "--window", alert, "20", "20", "key", "Return"}, *second).exitStatus, 0);

    ASSERT_TRUE(exitsWithin(*second, 60s)) << second->logText();
    EXPECT_TRUE(exitedWith(*second, 1)) << second->logText();
    EXPECT_EQ(fileText(storeFile()), storeBefore);
    EXPECT_EQ(std::filesystem::last_write_time(storeFile()), storeTimeBefore);
    EXPECT_NE(second->logText().find("is in use"), std::string::npos) << second->logText();
    if (holder) {
        EXPECT_TRUE(holder->isRunning());
    }
    if (lockDescriptor >= 0) ::close(lockDescriptor);
}

INSTANTIATE_TEST_SUITE_P(Holders, CinebrookLockTest,
                         ::testing::Values(LockCase{"CinebrookOnAnotherMachine", true},
                                           LockCase{"DeadSocketAndLockHeld", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cinebrook::testing
