// The mouse manager against Xvnc: the engine connected as the viewer runs it, the manager pushing
// onto the engine's write queue, and the Xvnc display showing what arrived.

#include "CountingBeeper.h"
#include "FilledPasteboard.h"
#include "FixedViewportContext.h"
#include "InputEvent.h"
#include "MouseEventManager.h"
#include "ProgramSearch.h"
#include "ProtocolRig.h"
#include "ScratchFolder.h"
#include "ViewerSession.h"
#include "VncPeer.h"
#include "XDisplayClients.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace teleskiff {
namespace {

using namespace std::chrono_literals;
using platform::InputEvent;
using Type = InputEvent::Type;

// Both the Xvnc geometry and the viewport use this size, so view and framebuffer coordinates match
// one to one apart from the vertical flip.
constexpr int screenWidth = 320;
constexpr int screenHeight = 240;

// Polls the condition every 20 ms and gives up with false once 20 s have passed. The condition is
// evaluated at least once, so a condition that is already true returns without sleeping.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Reads the whole file as it stands now; xev keeps appending, so repeated calls see more text.
std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The buttons of the ButtonPress events xev reported, in order.
std::vector<int> pressedButtons(const std::string& xevOutput) {
    // The button number sits on the third line after each ButtonPress header in xev's output, so
    // the pattern skips the header and one more line. The static regex is compiled once and reused
    // across calls.
    static const std::regex press(R"(ButtonPress event[^\n]*\n[^\n]*\n[^\n]*button (\d+))");
    std::vector<int> buttons;
    for (auto match = std::sregex_iterator(xevOutput.begin(), xevOutput.end(), press); match != std::sregex_iterator();
         ++match) {
        buttons.push_back(std::stoi((*match)[1]));
    }
    return buttons;
}

// Fields not set here keep InputEvent's defaults, so deltaY and modifierFlags are whatever the
// type starts with.
InputEvent mouse(Type type, float x, float y, int buttonNumber = 0) {
    InputEvent event;
    event.type = type;
    event.locationX = x;
    event.locationY = y;
    event.buttonNumber = buttonNumber;
    return event;
}

class MouseEventManagerPeerTest : public testing::Test {
protected:
    void SetUp() override {
        // Without Xvnc the whole fixture is skipped rather than failed.
        if (const auto missing = VncPeer::missingProgram(VncPeer::Kind::xvnc)) GTEST_SKIP() << *missing << " is not installed";
        ProtocolRig::useTestPreferences();
        peer_ = std::make_unique<VncPeer>(VncPeer::Kind::xvnc, scratch_.path(),
                                          std::to_string(screenWidth) + "x" + std::to_string(screenHeight));
        session_ = std::make_unique<ViewerSession>(peer_->port(), "32 bit");
        // The button mapping checked below is the one for the Generic server type, so a different
        // detection would change the expected buttons.
        ASSERT_EQ(session_->serverType(), "Generic");
        // Built on the session's own screen and connection, so the manager pushes onto the same
        // write queue the engine sends from.
        manager_ = std::make_unique<MouseEventManager>(session_->screenObject(), session_->connection(), context_,
                                                       session_->serverType());
        manager_->setBeeper(beeper_);
        manager_->setPasteboard(pasteboard_);
    }

    // Starts xev on the server's root window and returns its output file once it reports clicks.
    std::filesystem::path watchButtons() {
        const std::filesystem::path output = peer_->display().start({"xev", "-root", "-event", "button"});
        // Left clicks at (5, 5) are repeated until xev's file shows a press, proving xev is
        // watching the root window before the test's own events go out. These clicks leave button
        // 1 presses at the start of the output.
        EXPECT_TRUE(eventually([&] {
            manager_->sendMouseEventWithPosition(5, 5, 1, false);
            manager_->sendMouseEventWithPosition(5, 5, 0, false);
            return !pressedButtons(contentsOf(output)).empty();
        }));
        return output;
    }

    platform::testpeers::ScratchFolder scratch_;
    std::unique_ptr<VncPeer> peer_;
    std::unique_ptr<ViewerSession> session_;
    FixedViewportContext context_{{0, 0, screenWidth, screenHeight}};
    CountingBeeper beeper_;
    FilledPasteboard pasteboard_;
    std::unique_ptr<MouseEventManager> manager_;
};

TEST_F(MouseEventManagerPeerTest, RightClickArrivesAsButtonThreeAndTheWheelAsFourAndFive) {
    if (!platform::testpeers::findProgram("xev")) GTEST_SKIP() << "xev is not installed";
    const std::filesystem::path xev = watchButtons();

    // A right button press maps to X button 3. A wheel delta of +1 is one notch up (button 4) and
    // -2 is two notches down (button 5 twice), giving 3, 4, 5, 5.
    manager_->sendMouseEvent(mouse(Type::rightMouseDown, 100, 100, 1));
    manager_->sendMouseEvent(mouse(Type::rightMouseUp, 100, 100, 1));
    InputEvent wheel = mouse(Type::scrollWheel, 100, 100);
    wheel.deltaY = 1;
    manager_->sendMouseEvent(wheel);
    wheel.deltaY = -2;
    manager_->sendMouseEvent(wheel);

    // The left clicks that found xev ready may still be arriving: what follows the last is ours.
    std::vector<int> buttons;
    EXPECT_TRUE(eventually([&] {
        buttons = pressedButtons(contentsOf(xev));
        // Searching from the back for the last 1 and taking base() points just past it, so
        // everything up to and including that press is erased. For example, 1, 1, 3, 4 leaves 3,
        // 4; with no 1 at all, base() is begin() and nothing is removed. This works only because
        // none of the test's own events is button 1.
        buttons.erase(buttons.begin(), std::find(buttons.rbegin(), buttons.rend(), 1).base());
        return buttons.size() >= 4;
    })) << contentsOf(xev);
    EXPECT_EQ(buttons, (std::vector<int>{3, 4, 5, 5}));
}

TEST_F(MouseEventManagerPeerTest, PointerEventPutsTheServersPointerThere) {
    if (!platform::testpeers::findProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    // The view's y counts up from the bottom, so 240 - 45 = 195 in the view is row 45 on the
    // server, while x 123 passes through unchanged.
    manager_->sendMouseEvent(mouse(Type::mouseMoved, 123, screenHeight - 45));

    std::string location;
    EXPECT_TRUE(eventually([&] {
        location = peer_->display().run({"xdotool", "getmouselocation"});
        // The trailing space stops a value such as y:450 from matching.
        return location.starts_with("x:123 y:45 ");
    })) << location;
}

TEST_F(MouseEventManagerPeerTest, PastedTextBecomesTheServersClipboard) {
    if (!platform::testpeers::findProgram("xclip")) GTEST_SKIP() << "xclip is not installed";
    // The text has characters outside ASCII but inside Latin-1, the range a paste carries intact,
    // so it should arrive unchanged.
    pasteboard_.fill(u"Grüße aus Teleskiff");
    manager_->paste();

    std::string clipboard;
    EXPECT_TRUE(eventually([&] {
        try {
            clipboard = peer_->display().run({"xclip", "-o", "-selection", "clipboard"});
        } catch (const std::runtime_error&) {
            return false;  // nobody owns the clipboard yet
        }
        return clipboard == "Grüße aus Teleskiff";
    })) << clipboard;
}

}  // namespace
}  // namespace teleskiff
