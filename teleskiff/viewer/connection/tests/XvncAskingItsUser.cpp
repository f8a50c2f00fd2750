/*
 * Runs an Xvnc that asks before accepting each connection, and answers its question the way a user
 * would. The constructor starts the server, then vncconfig on its display, and polls with xdotool
 * until vncconfig's window exists. answer finds the visible question window, reads its children's
 * geometry from xwininfo, takes the two on the bottom row as the buttons and clicks the centre of
 * the left or right one.
 */
#include "XvncAskingItsUser.h"

#include "CommandResult.h"

#include <algorithm>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace teleskiff {

namespace {

using namespace std::chrono_literals;

// Anchored at both ends so only the exact question title matches.
constexpr const char* questionTitle = "^VNC Server : Accept Connection\\?$";
// vncconfig's own window, made (unmapped with -nowin) once it listens for questions.
constexpr const char* vncconfigTitle = "^VNC config$";
constexpr auto startPatience = 60s;

// A child window's size, its y within the question, and its position on the screen, as xwininfo
// reports them.
struct Child {
    int width = 0;
    int height = 0;
    int y = 0;       // within the question
    int rootX = 0;   // on the screen
    int rootY = 0;
};

// xwininfo's line for each child: "0x20001a (has no name): ()  60x23+202+67  +385+246".
std::vector<Child> childrenIn(const std::string& xwininfo) {
    // For "60x23+202+67  +385+246", the groups give width 60, height 23, x 202 (unused), y 67,
    // rootX 385 and rootY 246.
    static const std::regex line(R"((\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+))");
    std::vector<Child> children;
    std::istringstream lines(xwininfo);
    for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        // Lines without a window id are skipped even when they hold a geometry.
        if (text.find("0x") == std::string::npos || !std::regex_search(text, match, line)) continue;
        children.push_back({std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[4]), std::stoi(match[5]),
                            std::stoi(match[6])});
    }
    return children;
}

}  // namespace

XvncAskingItsUser::XvncAskingItsUser(const std::filesystem::path& folder, const std::string& geometry)
    : server_(std::make_unique<platform::testpeers::XvncServer>(
          folder / "xvnc.log", std::vector<std::string>{"-geometry", geometry, "-QueryConnect"}, "None")),
      display_(std::make_unique<XDisplayClients>(server_->displayName(), folder)) {
    display_->start({"vncconfig", "-nowin"});
    const auto deadline = std::chrono::steady_clock::now() + startPatience;
    const std::vector<std::string> search{"env", "DISPLAY=" + displayName(), "xdotool", "search", "--name",
                                          vncconfigTitle};
    // xdotool search exits with a non-zero status while no window matches, so this polls every 20
    // ms until vncconfig's window exists, or throws after a minute.
    while (platform::testpeers::runCommand(search).exitStatus != 0) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("vncconfig did not start");
        std::this_thread::sleep_for(20ms);
    }
}

bool XvncAskingItsUser::isAsking() {
    // --onlyvisible makes only a question that is on the screen count.
    const std::vector<std::string> search{"env", "DISPLAY=" + displayName(), "xdotool", "search", "--onlyvisible",
                                          "--name", questionTitle};
    return platform::testpeers::runCommand(search).exitStatus == 0;
}

// The question's two buttons sit side by side along its bottom edge: Accept on the left,
// Reject on the right.
bool XvncAskingItsUser::answer(Answer answer) {
    const platform::testpeers::CommandResult found = platform::testpeers::runCommand(
        {"env", "DISPLAY=" + displayName(), "xdotool", "search", "--onlyvisible", "--name", questionTitle});
    if (found.exitStatus != 0) return false;
    // Takes the first window id if the search found more than one.
    const std::string window = found.output.substr(0, found.output.find('\n'));
    const std::vector<Child> children = childrenIn(display_->run({"xwininfo", "-children", "-id", window}));
    if (children.empty()) return false;
    // The bottom row is the largest y within the question; anything sharing it counts as a button.
    const int bottomRow = std::max_element(children.begin(), children.end(), [](const Child& a, const Child& b) {
                              return a.y < b.y;
                          })->y;
    std::vector<Child> buttons;
    std::copy_if(children.begin(), children.end(), std::back_inserter(buttons),
                 [&](const Child& child) { return child.y == bottomRow; });
    // Any count other than two means the layout is not the expected one, and nothing is clicked.
    if (buttons.size() != 2) return false;
    std::sort(buttons.begin(), buttons.end(), [](const Child& a, const Child& b) { return a.rootX < b.rootX; });
    // Sorted left to right by screen position, so Accept is the first button and Reject the last.
    const Child& button = answer == Answer::accept ? buttons.front() : buttons.back();
    // Clicks the button's centre: the example line above gives 385 + 30 = 415, 246 + 11 = 257.
    display_->run({"xdotool", "mousemove", std::to_string(button.rootX + button.width / 2),
                   std::to_string(button.rootY + button.height / 2), "click", "1"});
    return true;
}

}  // namespace teleskiff
