// The key managers against Xvnc: real keys injected with XTest into a plain widget on the test's
// own Xvfb, its events handed to a manager whose messages the engine sends to Xvnc, and xev on
// the Xvnc display telling what arrived.

#include "CommandResult.h"
#include "EventLoopWait.h"
#include "FixedViewportContext.h"
#include "InputEvent.h"
#include "KeyboardEventManager.h"
#include "MacEventManager.h"
#include "PCEventManager.h"
#include "ProgramSearch.h"
#include "ProtocolRig.h"
#include "RecordingView.h"
#include "ScratchFolder.h"
#include "ViewerSession.h"
#include "VncPeer.h"
#include "XDisplayClients.h"
#include "XTestInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using platform::InputEvent;
using Type = InputEvent::Type;

// Marks xev's start: a key nobody types here.
constexpr std::uint32_t probeKeysym = 0xffc9;  // F12
constexpr const char* probeName = "+F12";

std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Whether `expected` appears in `events` in order, others allowed in between: Xvnc presses Shift
// itself around a keysym that sits on a shifted level of its own keymap (Meta_L is Shift+Alt_L
// there), and names a key's release by what the key gives once that Shift is up.
bool appearsInOrder(const std::vector<std::string>& expected, const std::vector<std::string>& events) {
    auto next = events.begin();
    for (const std::string& event : expected) {
        next = std::find(next, events.end(), event);
        if (next == events.end()) return false;
        ++next;
    }
    return true;
}

// xev's key events in order: "+Name" for a press, "-Name" for a release.
std::vector<std::string> keyEventsIn(const std::string& xevOutput) {
    static const std::regex keyEvent(
        R"((KeyPress|KeyRelease) event[^\n]*\n[^\n]*\n[^\n]*\(keysym 0x[0-9a-f]+, ([^)]+)\))");
    std::vector<std::string> events;
    for (auto match = std::sregex_iterator(xevOutput.begin(), xevOutput.end(), keyEvent);
         match != std::sregex_iterator(); ++match) {
        events.push_back(((*match)[1] == "KeyPress" ? "+" : "-") + (*match)[2].str());
    }
    return events;
}

enum class Handling { mac, pc };

struct ServerKeyCase {
    const char* name;
    Handling handling;
    std::vector<std::string> keymap;
    bool local;
    std::vector<std::string> chord;
    std::vector<std::string> arrived;  // Unicode keysyms show as U and the code point
};

void PrintTo(const ServerKeyCase& value, std::ostream* stream) { *stream << value.name; }

class KeyboardEventManagerPeerTest : public testing::TestWithParam<ServerKeyCase> {
protected:
    void SetUp() override {
        if (const auto missing = VncPeer::missingProgram(VncPeer::Kind::xvnc)) GTEST_SKIP() << *missing << " is not installed";
        if (!platform::testpeers::findProgram("xev")) GTEST_SKIP() << "xev is not installed";
        ProtocolRig::useTestPreferences();
        peer_ = std::make_unique<VncPeer>(VncPeer::Kind::xvnc, scratch_.path(), "320x240");
        session_ = std::make_unique<ViewerSession>(peer_->port(), "32 bit");
        if (GetParam().handling == Handling::mac) {
            manager_ = std::make_unique<MacEventManager>(session_->screenObject(), session_->connection(), context_,
                                                         session_->serverType());
        } else {
            manager_ = std::make_unique<PCEventManager>(session_->screenObject(), session_->connection(), context_,
                                                        session_->serverType());
        }
        view_.setListener([this](const InputEvent& event) {
            if (event.type == Type::keyDown) manager_->keyDown(event);
            if (event.type == Type::keyUp) manager_->keyUp(event);
            if (event.type == Type::flagsChanged) manager_->flagsChanged(event);
        });
        ASSERT_TRUE(view_.showWithFocus(300, 200));
    }

    // Starts xev on the server's root window, which has the keyboard, once it reports keys.
    void watchKeys() {
        xev_ = peer_->display().start({"xev", "-root", "-event", "keyboard"});
        ASSERT_TRUE(platform::spinEventLoopUntil([&] {
            manager_->sendKeyWithNumber(probeKeysym, true, true);
            manager_->sendKeyWithNumber(probeKeysym, false, true);
            const std::vector<std::string> events = keyEventsIn(contentsOf(xev_));
            return std::find(events.begin(), events.end(), probeName) != events.end();
        }));
    }

    // What arrived after the last probe.
    std::vector<std::string> arrived() {
        std::vector<std::string> events = keyEventsIn(contentsOf(xev_));
        const auto lastProbe = std::find(events.rbegin(), events.rend(), probeName).base();
        events.erase(events.begin(), lastProbe);
        std::erase(events, std::string("-F12"));
        return events;
    }

    void chord(const std::vector<std::string>& keyNames) {
        const std::size_t before = view_.events().size();
        std::vector<std::uint32_t> keys;
        for (const std::string& name : keyNames) keys.push_back(input_.keyCodeOf(name));
        input_.chord(keys);
        ASSERT_TRUE(platform::spinEventLoopUntil([&] { return view_.events().size() >= before + 2 * keys.size(); }));
    }

    platform::testpeers::ScratchFolder scratch_;
    std::unique_ptr<VncPeer> peer_;
    std::unique_ptr<ViewerSession> session_;
    FixedViewportContext context_{{0, 0, 320, 240}};
    std::unique_ptr<KeyboardEventManager> manager_;
    platform::RecordingView view_;
    platform::XTestInput input_;
    std::filesystem::path xev_;
};

TEST_P(KeyboardEventManagerPeerTest, KeysArriveAtTheServerAsTheirKeysyms) {
    const platform::testpeers::CommandResult keymap = platform::testpeers::runCommand(
        [&] {
            std::vector<std::string> command{"setxkbmap"};
            command.insert(command.end(), GetParam().keymap.begin(), GetParam().keymap.end());
            return command;
        }());
    ASSERT_EQ(keymap.exitStatus, 0) << keymap.output;
    if (GetParam().local) {
        chord({"RWIN"});
        ASSERT_TRUE(dynamic_cast<PCEventManager&>(*manager_).localKeyInterpretation());
    }
    watchKeys();

    chord(GetParam().chord);

    EXPECT_TRUE(platform::spinEventLoopUntil([&] { return appearsInOrder(GetParam().arrived, arrived()); }))
        << contentsOf(xev_);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardEventManagerPeerTest,
    testing::Values(
        ServerKeyCase{"PCShiftA", Handling::pc, {"us"}, false, {"LFSH", "AC01"}, {"+Shift_L", "+A", "-A", "-Shift_L"}},
        ServerKeyCase{"MacShiftA", Handling::mac, {"us"}, false, {"LFSH", "AC01"}, {"+Shift_L", "+A", "-A", "-Shift_L"}},
        ServerKeyCase{"PCF1", Handling::pc, {"us"}, false, {"FK01"}, {"+F1", "-F1"}},
        ServerKeyCase{"MacF1", Handling::mac, {"us"}, false, {"FK01"}, {"+F1", "-F1"}},
        ServerKeyCase{"PCSuperC", Handling::pc, {"us"}, false, {"LWIN", "AB03"}, {"+Meta_L", "+c", "-c"}},
        ServerKeyCase{"MacSuperC", Handling::mac, {"us"}, false, {"LWIN", "AB03"}, {"+Alt_L", "+c", "-c", "-Alt_L"}},
        ServerKeyCase{"PCLocalEuro",
                      Handling::pc,
                      {"de"},
                      true,
                      {"RALT", "AD03"},
                      {"+Alt_R", "-Alt_R", "+U20AC", "-U20AC", "+Alt_R", "-Alt_R"}},
        ServerKeyCase{"PCRemoteCyrillic", Handling::pc, {"ru"}, false, {"AC09"}, {"+U0434", "-U0434"}},
        ServerKeyCase{"PCLocalControlC",
                      Handling::pc,
                      {"us"},
                      true,
                      {"LCTL", "AB03"},
                      {"+Control_L", "+c", "-c", "-Control_L"}}),
    [](const testing::TestParamInfo<ServerKeyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace teleskiff
