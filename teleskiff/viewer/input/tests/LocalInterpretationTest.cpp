// Local interpretation with real keys: XTest on the test's own Xvfb, a plain widget feeding the
// adapter, and its events handed to a PC manager over a real write queue; keymaps set with
// setxkbmap.

#include "CommandResult.h"
#include "EventLoopWait.h"
#include "FixedViewportContext.h"
#include "InputEvent.h"
#include "KeyRecorder.h"
#include "MTQueue.h"
#include "NetworkConnection.h"
#include "PCEventManager.h"
#include "RecordingView.h"
#include "SkiffScreen.h"
#include "XTestInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using platform::InputEvent;
using Type = InputEvent::Type;

// The keysym the expected sequences use for the right Alt key. Under local interpretation it is
// sent as its own press and release both before and after the composed key, never held across it.
constexpr std::uint32_t rightAlt = 0xffea;

// Runs setxkbmap with the given layout arguments and fails the test, showing the command's output,
// if it exits non-zero. As with any fatal gtest assertion in a void helper, only this function
// returns early; the calling test keeps running.
void setKeymap(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"setxkbmap"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const platform::testpeers::CommandResult result = platform::testpeers::runCommand(command);
    ASSERT_EQ(result.exitStatus, 0) << result.output;
}

// manager_ is built from screen_, connection_ and context_, so those members must stay declared
// above it for the initialisation order to hold.
class LocalInterpretationTest : public testing::Test {
protected:
    void SetUp() override {
        screen_->resizeToWidth(640, 480, 4);
        // Only the three keyboard event types reach the manager; anything else the view records is
        // dropped here.
        view_.setListener([this](const InputEvent& event) {
            if (event.type == Type::keyDown) manager_.keyDown(event);
            if (event.type == Type::keyUp) manager_.keyUp(event);
            if (event.type == Type::flagsChanged) manager_.flagsChanged(event);
        });
        // The view needs keyboard focus for the XTest keys to land in it. If it cannot get focus,
        // the fixture stops before any test body runs.
        ASSERT_TRUE(view_.showWithFocus(300, 200));
    }

    // Presses the keys in order, releases them in reverse, and waits until the view has seen
    // them all.
    void chord(const std::vector<std::string>& keyNames) {
        // Counting from the current length keeps events left over from earlier chords from
        // satisfying the wait.
        const std::size_t before = view_.events().size();
        std::vector<std::uint32_t> keys;
        for (const std::string& name : keyNames) keys.push_back(input_.keyCodeOf(name));
        input_.chord(keys);
        // Each key gives one press and one release, so a two-key chord such as RALT plus AD03
        // waits for four more events.
        ASSERT_TRUE(platform::spinEventLoopUntil([&] { return view_.events().size() >= before + 2 * keys.size(); }));
    }

    // The right Super key alone: local interpretation from now on.
    void switchToLocal() {
        chord({"RWIN"});
        ASSERT_TRUE(manager_.localKeyInterpretation());
        // Drains whatever the switching chord itself queued, so each test's expectation starts
        // from an empty queue.
        takeQueuedKeys(queue());
    }

    MTQueue& queue() { return *connection_->writeQueue(); }

    std::shared_ptr<SkiffScreen> screen_ = std::make_shared<SkiffScreen>();
    std::unique_ptr<NetworkConnection> connection_ = NetworkConnection::withHosts({"127.0.0.1"}, 5900);
    FixedViewportContext context_{{0, 0, 640, 480}};
    PCEventManager manager_{screen_, *connection_, context_, "Generic"};
    platform::RecordingView view_;
    platform::XTestInput input_;
};

// One parameter set: the setxkbmap arguments, the chords played in order, and the keys the write
// queue must then hold.
struct LocalCase {
    const char* name;
    std::vector<std::string> keymap;
    std::vector<std::vector<std::string>> chords;
    std::vector<Key> sent;
};

// Makes gtest print a failing case by its name instead of dumping its bytes.
void PrintTo(const LocalCase& value, std::ostream* stream) { *stream << value.name; }

class LocalKeyTest : public LocalInterpretationTest, public testing::WithParamInterface<LocalCase> {};

TEST_P(LocalKeyTest, KeysSendWhatTheLocalLayoutComposes) {
    // The keymap is set before switching, so the switching chord already runs under it.
    setKeymap(GetParam().keymap);
    switchToLocal();
    for (const std::vector<std::string>& keys : GetParam().chords) chord(keys);
    EXPECT_EQ(takeQueuedKeys(queue()), GetParam().sent);
}

// A dead key alone sends nothing; only the composed result follows it. AltGr sends right Alt as a
// separate press and release around the composed keysym, while Control and Shift stay down around
// the key they modify. The names from the final lambda must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Keymaps, LocalKeyTest,
    testing::Values(
        LocalCase{"DeadAcuteThenE", {"us", "-variant", "intl"}, {{"AC11"}, {"AD03"}}, {down(0xe9), up(0xe9)}},
        LocalCase{"AltGrEuro",
                  {"de"},
                  {{"RALT", "AD03"}},
                  {down(rightAlt), up(rightAlt), down(0x010020ac), up(0x010020ac), down(rightAlt), up(rightAlt)}},
        LocalCase{"ControlC", {"us"}, {{"LCTL", "AB03"}}, {down(0xffe3), down(0x63), up(0x63), up(0xffe3)}},
        LocalCase{"ShiftA", {"us"}, {{"LFSH", "AC01"}}, {down(0xffe1), down(0x41), up(0x41), up(0xffe1)}}),
    [](const testing::TestParamInfo<LocalCase>& info) { return std::string(info.param.name); });

// The same physical chord gives a different keysym under each layout. The expectation can only
// hold if the layout is read again after setxkbmap runs between the two chords, not once when
// switching.
TEST_F(LocalInterpretationTest, KeymapChangeBetweenTwoKeysIsSeen) {
    setKeymap({"us", "-variant", "intl"});
    switchToLocal();
    chord({"RALT", "AD03"});
    setKeymap({"de"});
    chord({"RALT", "AD03"});

    EXPECT_EQ(takeQueuedKeys(queue()),
              (std::vector<Key>{down(rightAlt), up(rightAlt), down(0xe9), up(0xe9), down(rightAlt), up(rightAlt),
                                down(rightAlt), up(rightAlt), down(0x010020ac), up(0x010020ac), down(rightAlt),
                                up(rightAlt)}));
}

}  // namespace
}  // namespace teleskiff
