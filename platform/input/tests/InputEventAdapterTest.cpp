// The adapter under the test's own Xvfb: real keys and buttons injected through XTest into a
// plain widget, on the us map and on others set with setxkbmap.

#include "CommandResult.h"
#include "EventLoopWait.h"
#include "InputEvent.h"
#include "RecordingView.h"
#include "XTestInput.h"

#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace platform {

// Event types by their numbers in failure messages.
void PrintTo(InputEvent::Type type, std::ostream* stream) { *stream << static_cast<int>(type); }

namespace {

using Type = InputEvent::Type;

// The view's size in pixels; the tests expect a pointer on row y to report locationY = viewHeight
// - y, so the top row reports 300 and row 110 reports 190.
constexpr int viewWidth = 400;
constexpr int viewHeight = 300;

// Each test gets a fresh view, shown at the screen's top left with the keyboard focus, and its own
// XTest connection to the same server; injected events reach the view only once the event loop
// runs, hence the waits.
class InputEventAdapterTest : public testing::Test {
protected:
    // An ASSERT in SetUp skips the test body when the view did not get the focus, since key events
    // would then go elsewhere.
    void SetUp() override { ASSERT_TRUE(view_.showWithFocus(viewWidth, viewHeight)); }

    // Runs setxkbmap with the given words, so {"us", "-variant", "intl"} runs it as setxkbmap us
    // -variant intl; in this void helper a failed ASSERT returns from the helper only, and the
    // calling test goes on.
    static void setKeymap(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"setxkbmap"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const testpeers::CommandResult result = testpeers::runCommand(command);
        ASSERT_EQ(result.exitStatus, 0) << result.output;
    }

    // True once at least `count` events have been recorded since the last clear; more may have
    // come by then.
    bool waitForEvents(std::size_t count) {
        return spinEventLoopUntil([&] { return view_.events().size() >= count; });
    }

    // Taps the key and returns what it gave once `count` events have come.
    std::vector<InputEvent> tap(const std::string& keyName, std::size_t count) {
        // Clearing first makes `count` count only this tap's events.
        view_.clearEvents();
        input_.tapKey(input_.keyCodeOf(keyName));
        // A timeout is only an EXPECT failure: whatever came is still returned, possibly fewer
        // than `count` events.
        EXPECT_TRUE(waitForEvents(count)) << keyName << " gave " << view_.events().size() << " events";
        return view_.events();
    }

    // Presses the keys in order, releases them in reverse, and returns the events.
    std::vector<InputEvent> chord(const std::vector<std::string>& keyNames, std::size_t count) {
        view_.clearEvents();
        std::vector<std::uint32_t> keys;
        // Every name is turned into a key code before any key goes down, so an unknown name throws
        // while no key is held.
        for (const std::string& name : keyNames) keys.push_back(input_.keyCodeOf(name));
        input_.chord(keys);
        EXPECT_TRUE(waitForEvents(count)) << view_.events().size() << " events";
        return view_.events();
    }

    // XTest moves the pointer in screen coordinates, while the tests name points in the view's
    // own, with y growing downward.
    QPoint onScreen(int x, int y) const { return view_.mapToGlobal(QPoint(x, y)); }

    RecordingView view_;
    XTestInput input_;
};

// ---- where keys sit ---------------------------------------------------------------------------

struct KeyPosition {
    // The key's XKB name, which keyCodeOf looks up in whatever map the server has, since it names
    // a position and not a symbol.
    const char* xkbName;
    // The key code the adapter must put on both of the key's events.
    std::uint16_t macKeyCode;
};

// Tapped alone, each of these gives two flagsChanged events instead of keyDown and keyUp; Caps
// Lock is tested apart because only its press gives an event.
constexpr KeyPosition modifierPositions[] = {
    {"RWIN", 54}, {"LWIN", 55}, {"LFSH", 56}, {"LALT", 58}, {"LCTL", 59}, {"RTSH", 60}, {"RALT", 61}, {"RCTL", 62},
};

// Every key the table knows that is not a modifier, and two it does not know.
constexpr KeyPosition keyPositions[] = {
    {"AC01", 0},   {"AC02", 1},   {"AC03", 2},   {"AC04", 3},   {"AC06", 4},   {"AC05", 5},   {"AB01", 6},
    {"AB02", 7},   {"AB03", 8},   {"AB04", 9},   {"LSGT", 10},  {"AB05", 11},  {"AD01", 12},  {"AD02", 13},
    {"AD03", 14},  {"AD04", 15},  {"AD06", 16},  {"AD05", 17},  {"AE01", 18},  {"AE02", 19},  {"AE03", 20},
    {"AE04", 21},  {"AE06", 22},  {"AE05", 23},  {"AE12", 24},  {"AE09", 25},  {"AE07", 26},  {"AE11", 27},
    {"AE08", 28},  {"AE10", 29},  {"AD12", 30},  {"AD09", 31},  {"AD07", 32},  {"AD11", 33},  {"AD08", 34},
    {"AD10", 35},  {"RTRN", 36},  {"AC09", 37},  {"AC07", 38},  {"AC11", 39},  {"AC08", 40},  {"AC10", 41},
    {"BKSL", 42},  {"AB08", 43},  {"AB10", 44},  {"AB06", 45},  {"AB07", 46},  {"AB09", 47},  {"TAB", 48},
    {"SPCE", 49},  {"TLDE", 50},  {"BKSP", 51},  {"ESC", 53},   {"FK17", 64},  {"KPDL", 65},  {"KPMU", 67},
    {"KPAD", 69},  {"NMLK", 71},  {"KPDV", 75},  {"KPEN", 76},  {"KPSU", 78},  {"FK18", 79},  {"FK19", 80},
    {"KPEQ", 81},  {"KP0", 82},   {"KP1", 83},   {"KP2", 84},   {"KP3", 85},   {"KP4", 86},   {"KP5", 87},
    {"KP6", 88},   {"KP7", 89},   {"KP8", 91},   {"KP9", 92},   {"FK05", 96},  {"FK06", 97},  {"FK07", 98},
    {"FK03", 99},  {"FK08", 100}, {"FK09", 101}, {"FK11", 103}, {"FK13", 105}, {"FK16", 106}, {"FK14", 107},
    {"FK10", 109}, {"FK12", 111}, {"FK15", 113}, {"INS", 114},  {"HOME", 115}, {"PGUP", 116}, {"DELE", 117},
    {"FK04", 118}, {"END", 119},  {"FK02", 120}, {"PGDN", 121}, {"FK01", 122}, {"LEFT", 123}, {"RGHT", 124},
    {"DOWN", 125}, {"UP", 126},   {"COMP", 0xFF}, {"HELP", 0xFF},
};

// Runs the same tables on each keymap: the Mac key code follows the key's position, so it must not
// change when the map does.
class KeyPositionTest : public InputEventAdapterTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        InputEventAdapterTest::SetUp();
        // The us case sets no map and uses the one the server has.
        if (std::string(GetParam()) != "us") {
            tap("AC01", 2);  // the us map is read first, so the change must be seen
            setKeymap({GetParam()});
        }
    }
};

TEST_P(KeyPositionTest, EveryKeyDownAndUpCarriesItsMacKeyCode) {
    for (const KeyPosition& key : keyPositions) {
        const std::vector<InputEvent> events = tap(key.xkbName, 2);
        // A key without exactly two events ends the whole loop, because the checks below read
        // both.
        ASSERT_EQ(events.size(), 2u) << key.xkbName;
        EXPECT_EQ(events[0].type, Type::keyDown) << key.xkbName;
        EXPECT_EQ(events[1].type, Type::keyUp) << key.xkbName;
        // Down and up carry the same code; for COMP and HELP that is 0xFF, the code the test
        // expects for the two keys the table does not know.
        EXPECT_EQ(events[0].keyCode, key.macKeyCode) << key.xkbName;
        EXPECT_EQ(events[1].keyCode, key.macKeyCode) << key.xkbName;
    }
}

TEST_P(KeyPositionTest, EveryModifierKeyChangesFlagsWithItsMacKeyCode) {
    for (const KeyPosition& key : modifierPositions) {
        const std::vector<InputEvent> events = tap(key.xkbName, 2);
        ASSERT_EQ(events.size(), 2u) << key.xkbName;
        // Both the press and the release of a modifier key are flagsChanged, and each carries the
        // key's own code.
        for (const InputEvent& event : events) {
            EXPECT_EQ(event.type, Type::flagsChanged) << key.xkbName;
            EXPECT_EQ(event.keyCode, key.macKeyCode) << key.xkbName;
        }
    }
    // Caps Lock gives one flagsChanged on its press and nothing on its release, so this tap waits
    // for a single event.
    const std::vector<InputEvent> caps = tap("CAPS", 1);
    EXPECT_EQ(caps.front().type, Type::flagsChanged);
    EXPECT_EQ(caps.front().keyCode, 57);
}

// The parameter names the instances, as in
// Keymaps/KeyPositionTest.EveryKeyDownAndUpCarriesItsMacKeyCode/de.
INSTANTIATE_TEST_SUITE_P(Keymaps, KeyPositionTest, testing::Values("us", "de"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(InputEventAdapterTest, KeymapIsReadAgainAfterItChanges) {
    // The same position is tapped on us and then on de: its characters follow the map while its
    // key code stays 6.
    const std::vector<InputEvent> before = tap("AB01", 2);
    setKeymap({"de"});
    const std::vector<InputEvent> after = tap("AB01", 2);

    EXPECT_EQ(before.front().charactersIgnoringModifiers, u"z");
    EXPECT_EQ(after.front().charactersIgnoringModifiers, u"y");
    EXPECT_EQ(after.front().characters, u"y");
    EXPECT_EQ(after.front().keyCode, 6);
}

// ---- modifier bits ------------------------------------------------------------------------------

struct ModifierCase {
    // The test name's suffix and what failure messages print for the case.
    const char* name;
    // The map setxkbmap sets before the key goes down.
    const char* keymap;
    const char* xkbName;
    // The only bit the press must leave set.
    std::uint32_t mask;
};

// gtest finds this overload by argument-dependent lookup and prints the case's name for a failing
// parameter.
void PrintTo(const ModifierCase& value, std::ostream* stream) { *stream << value.name; }

class ModifierKeyTest : public InputEventAdapterTest, public testing::WithParamInterface<ModifierCase> {};

TEST_P(ModifierKeyTest, PressAndReleaseCarryTheBitsAfterTheChange) {
    // The key is looked up after setxkbmap, so its code comes from the map in force.
    setKeymap({GetParam().keymap});
    const std::uint32_t key = input_.keyCodeOf(GetParam().xkbName);

    input_.pressKey(key);
    // Waiting before the release makes sure the press's event has come before the release is
    // injected.
    ASSERT_TRUE(waitForEvents(1));
    input_.releaseKey(key);
    ASSERT_TRUE(waitForEvents(2));

    const std::vector<InputEvent>& events = view_.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, Type::flagsChanged);
    // The press carries the bit it sets and the release carries none, so the flags show the state
    // after the change, not before it.
    EXPECT_EQ(events[0].modifierFlags, GetParam().mask);
    EXPECT_EQ(events[1].type, Type::flagsChanged);
    EXPECT_EQ(events[1].modifierFlags, 0u);
}

// RightAlt and AltGr inject the same RALT position, on us and on de, and both must give
// optionMask.
INSTANTIATE_TEST_SUITE_P(
    Keys, ModifierKeyTest,
    testing::Values(ModifierCase{"LeftShift", "us", "LFSH", InputEvent::shiftMask},
                    ModifierCase{"RightShift", "us", "RTSH", InputEvent::shiftMask},
                    ModifierCase{"LeftControl", "us", "LCTL", InputEvent::controlMask},
                    ModifierCase{"RightControl", "us", "RCTL", InputEvent::controlMask},
                    ModifierCase{"LeftAlt", "us", "LALT", InputEvent::optionMask},
                    ModifierCase{"RightAlt", "us", "RALT", InputEvent::optionMask},
                    ModifierCase{"AltGr", "de", "RALT", InputEvent::optionMask},
                    ModifierCase{"LeftSuper", "us", "LWIN", InputEvent::commandMask},
                    ModifierCase{"RightSuper", "us", "RWIN", InputEvent::commandMask}),
    [](const testing::TestParamInfo<ModifierCase>& info) { return std::string(info.param.name); });

// Left and right Control share one bit, so it stays set while either key is down.
TEST_F(InputEventAdapterTest, BothKeysOfAModifierMustBeUpToClearItsBit) {
    const std::uint32_t left = input_.keyCodeOf("LCTL");
    const std::uint32_t right = input_.keyCodeOf("RCTL");
    input_.pressKey(left);
    input_.pressKey(right);
    input_.releaseKey(left);
    input_.releaseKey(right);
    ASSERT_TRUE(waitForEvents(4));

    std::vector<std::uint32_t> flags;
    for (const InputEvent& event : view_.events()) flags.push_back(event.modifierFlags);
    const std::uint32_t control = InputEvent::controlMask;
    // Flags after each event: left down sets control, right down keeps it, left up keeps it as
    // right is still down, right up clears it.
    EXPECT_EQ(flags, (std::vector<std::uint32_t>{control, control, control, 0}));
}

// Each tap of Caps Lock gives one event, on its press; the test taps it twice, so the lock is off
// again at its end.
TEST_F(InputEventAdapterTest, CapsLockChangesFlagsOnceOnLockingAndOnceOnUnlocking) {
    const std::vector<InputEvent> locking = tap("CAPS", 1);
    const std::vector<InputEvent> typed = tap("AC01", 2);
    const std::vector<InputEvent> unlocking = tap("CAPS", 1);
    const std::vector<InputEvent> typedAfter = tap("AC01", 2);

    ASSERT_EQ(locking.size(), 1u);
    EXPECT_EQ(locking[0].type, Type::flagsChanged);
    EXPECT_EQ(locking[0].modifierFlags, InputEvent::capsLockMask);
    // A letter typed while locked carries the lock's bit and comes out in upper case.
    EXPECT_EQ(typed[0].modifierFlags, InputEvent::capsLockMask);
    EXPECT_EQ(typed[0].characters, u"A");
    ASSERT_EQ(unlocking.size(), 1u);
    EXPECT_EQ(unlocking[0].type, Type::flagsChanged);
    EXPECT_EQ(unlocking[0].modifierFlags, 0u);
    EXPECT_EQ(typedAfter[0].characters, u"a");
}

// Keypad and arrow keys carry numericPadMask on their key events, while HOME, FK01 and AC01 carry
// no bit at all.
TEST_F(InputEventAdapterTest, KeypadAndArrowKeysCarryTheNumericPadBit) {
    for (const char* name : {"KP5", "KPAD", "LEFT", "UP"}) {
        EXPECT_EQ(tap(name, 2)[0].modifierFlags, InputEvent::numericPadMask) << name;
    }
    for (const char* name : {"HOME", "FK01", "AC01"}) {
        EXPECT_EQ(tap(name, 2)[0].modifierFlags, 0u) << name;
    }
}

TEST_F(InputEventAdapterTest, ModifiersHeldBeforeTheFocusCameAreReadFromTheServer) {
    // A second window takes the focus first, so Shift goes down while the view has none and the
    // adapter sees no press.
    QWidget other;
    other.setGeometry(500, 0, 100, 100);
    other.show();
    // Activation is asked for again on each round until the window is active.
    ASSERT_TRUE(spinEventLoopUntil([&] {
        if (!other.isActiveWindow()) other.activateWindow();
        return other.isActiveWindow();
    }));
    const std::uint32_t shift = input_.keyCodeOf("LFSH");
    input_.pressKey(shift);
    // Drops whatever the view has recorded so far, so the first event kept after it is the
    // letter's keyDown.
    view_.clearEvents();

    // Giving the view the focus back runs focusIn, which must read the held Shift from the server.
    ASSERT_TRUE(view_.showWithFocus(viewWidth, viewHeight));
    input_.tapKey(input_.keyCodeOf("AC01"));
    ASSERT_TRUE(waitForEvents(2));
    // Shift goes up once the events are in and before the test ends, so no later test starts with
    // it held.
    input_.releaseKey(shift);

    // The keyDown carries Shift and an upper-case letter although the adapter never saw Shift's
    // press.
    EXPECT_EQ(view_.events()[0].modifierFlags, InputEvent::shiftMask);
    EXPECT_EQ(view_.events()[0].characters, u"A");
}

// ---- repeats and characters -------------------------------------------------------------------

TEST_F(InputEventAdapterTest, HeldKeyRepeatsKeyDownAndIsReleasedOnce) {
    const std::uint32_t key = input_.keyCodeOf("AC01");
    // The key stays down, so the server's autorepeat sends further presses.
    input_.pressKey(key);
    // Two repeats show that repeating has started; more keep coming until the key is released.
    ASSERT_TRUE(spinEventLoopUntil([&] {
        return std::count_if(view_.events().begin(), view_.events().end(),
                             [](const InputEvent& event) { return event.isARepeat; }) >= 2;
    }));
    input_.releaseKey(key);
    // Events may still come until the last one recorded is the keyUp.
    ASSERT_TRUE(spinEventLoopUntil([&] { return view_.events().back().type == Type::keyUp; }));

    const std::vector<InputEvent>& events = view_.events();
    EXPECT_FALSE(events.front().isARepeat);
    // Every event but the last is a keyDown, only the first of them not a repeat, so no keyUp came
    // between repeats.
    for (std::size_t index = 0; index + 1 < events.size(); ++index) {
        EXPECT_EQ(events[index].type, Type::keyDown) << index;
        EXPECT_EQ(events[index].isARepeat, index > 0) << index;
    }
    EXPECT_FALSE(events.back().isARepeat);
}

// One key, possibly with modifiers held, on one map, and the two strings its keyDown must carry.
struct CharacterCase {
    const char* name;
    // The words after setxkbmap.
    std::vector<std::string> keymap;
    std::vector<std::string> chord;  // the character key last
    std::u16string characters;
    std::u16string charactersIgnoringModifiers;
};

void PrintTo(const CharacterCase& value, std::ostream* stream) { *stream << value.name; }

class CharacterTest : public InputEventAdapterTest, public testing::WithParamInterface<CharacterCase> {};

TEST_P(CharacterTest, KeyDownCarriesTypedCharactersAndThoseWithShiftAlone) {
    setKeymap(GetParam().keymap);
    // Each modifier gives flagsChanged on press and on release, and the character key a keyDown
    // and a keyUp: with {"LFSH", "AC01"} that is 2 * 1 + 2 = 4 events, with one key alone 2.
    const std::size_t modifiers = GetParam().chord.size() - 1;
    const std::vector<InputEvent> events = chord(GetParam().chord, 2 * modifiers + 2);

    // The modifiers' events come first, so the first keyDown is the character key's.
    const auto keyDown = std::find_if(events.begin(), events.end(),
                                      [](const InputEvent& event) { return event.type == Type::keyDown; });
    ASSERT_NE(keyDown, events.end());
    EXPECT_EQ(keyDown->characters, GetParam().characters);
    EXPECT_EQ(keyDown->charactersIgnoringModifiers, GetParam().charactersIgnoringModifiers);
}

// Shift changes both strings while Control and AltGr change only characters; on the us intl
// variant AC11 is a key whose press types nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, CharacterTest,
    testing::Values(CharacterCase{"Plain", {"us"}, {"AC01"}, u"a", u"a"},
                    CharacterCase{"Shift", {"us"}, {"LFSH", "AC01"}, u"A", u"A"},
                    CharacterCase{"ShiftDigit", {"us"}, {"RTSH", "AE02"}, u"@", u"@"},
                    CharacterCase{"Control", {"us"}, {"LCTL", "AB03"}, u"\x03", u"c"},
                    CharacterCase{"AltGrEuro", {"de"}, {"RALT", "AD03"}, u"€", u"e"},
                    CharacterCase{"DeadKeyGivesNothing", {"us", "-variant", "intl"}, {"AC11"}, u"", u""},
                    CharacterCase{"Cyrillic", {"ru"}, {"AC01"}, u"ф", u"ф"}),
    [](const testing::TestParamInfo<CharacterCase>& info) { return std::string(info.param.name); });

// ---- mouse and wheel ----------------------------------------------------------------------------

struct ButtonCase {
    // The test name's suffix.
    const char* name;
    // The X button number XTest presses and releases.
    unsigned xButton;
    Type down;
    Type dragged;
    Type up;
    // The number each of the press, drag and release events must carry.
    int buttonNumber;
};

void PrintTo(const ButtonCase& value, std::ostream* stream) { *stream << value.name; }

class ButtonTest : public InputEventAdapterTest, public testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonTest, PressDragAndReleaseHaveTheirTypesAndButtonNumber) {
    // A first move puts the pointer in the view; its event is waited for and dropped so the press
    // is the first event kept.
    input_.movePointer(onScreen(100, 100).x(), onScreen(100, 100).y());
    ASSERT_TRUE(waitForEvents(1));
    view_.clearEvents();

    input_.pressButton(GetParam().xButton);
    ASSERT_TRUE(waitForEvents(1));
    // Moving with the button held must give a dragged event, not mouseMoved.
    input_.movePointer(onScreen(120, 110).x(), onScreen(120, 110).y());
    ASSERT_TRUE(waitForEvents(2));
    input_.releaseButton(GetParam().xButton);
    ASSERT_TRUE(waitForEvents(3));

    const std::vector<InputEvent>& events = view_.events();
    const std::vector<Type> types{events[0].type, events[1].type, events[2].type};
    EXPECT_EQ(types, (std::vector<Type>{GetParam().down, GetParam().dragged, GetParam().up}));
    for (const InputEvent& event : events) EXPECT_EQ(event.buttonNumber, GetParam().buttonNumber);
    // The drag's location in the view: x as is, y counted up from the bottom, 300 - 110 = 190.
    EXPECT_FLOAT_EQ(events[1].locationX, 120);
    EXPECT_FLOAT_EQ(events[1].locationY, viewHeight - 110);
}

// X buttons 1, 3 and 2 give button numbers 0, 1 and 2, and X button 8 gives 3 with the other-mouse
// types.
INSTANTIATE_TEST_SUITE_P(
    Buttons, ButtonTest,
    testing::Values(ButtonCase{"Left", 1, Type::leftMouseDown, Type::leftMouseDragged, Type::leftMouseUp, 0},
                    ButtonCase{"Right", 3, Type::rightMouseDown, Type::rightMouseDragged, Type::rightMouseUp, 1},
                    ButtonCase{"Middle", 2, Type::otherMouseDown, Type::otherMouseDragged, Type::otherMouseUp, 2},
                    ButtonCase{"Back", 8, Type::otherMouseDown, Type::otherMouseDragged, Type::otherMouseUp, 3}),
    [](const testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

TEST_F(InputEventAdapterTest, MovesCountRowsUpFromTheBottomSoTheTopRowIsAtTheHeight) {
    // Row 0 is the view's top row.
    input_.movePointer(onScreen(7, 0).x(), onScreen(7, 0).y());
    // Waiting on locationX tells which move has arrived, since other moves may have been recorded
    // before it.
    ASSERT_TRUE(spinEventLoopUntil([&] { return !view_.events().empty() && view_.events().back().locationX == 7; }));
    const InputEvent top = view_.events().back();
    input_.movePointer(onScreen(9, viewHeight - 1).x(), onScreen(9, viewHeight - 1).y());
    ASSERT_TRUE(spinEventLoopUntil([&] { return view_.events().back().locationX == 9; }));
    const InputEvent bottom = view_.events().back();

    EXPECT_EQ(top.type, Type::mouseMoved);
    // The top row y = 0 gives 300 - 0 = 300 and the bottom row y = 299 gives 300 - 299 = 1.
    EXPECT_FLOAT_EQ(top.locationY, viewHeight);
    EXPECT_FLOAT_EQ(bottom.locationY, 1);
}

TEST_F(InputEventAdapterTest, MouseEventsCarryTheHeldModifiers) {
    input_.movePointer(onScreen(50, 50).x(), onScreen(50, 50).y());
    const std::uint32_t control = input_.keyCodeOf("LCTL");
    input_.pressKey(control);
    // Waiting for Control's flagsChanged before clearing leaves the click's press as the first
    // event.
    ASSERT_TRUE(waitForEvents(1));
    view_.clearEvents();
    input_.clickButton(1);
    ASSERT_TRUE(waitForEvents(2));
    input_.releaseKey(control);

    EXPECT_EQ(view_.events()[0].type, Type::leftMouseDown);
    EXPECT_EQ(view_.events()[0].modifierFlags, InputEvent::controlMask);
}

TEST_F(InputEventAdapterTest, WheelButtonsAreWholeNotchesUpAndDown) {
    input_.movePointer(onScreen(50, 60).x(), onScreen(50, 60).y());
    ASSERT_TRUE(waitForEvents(1));
    view_.clearEvents();
    // X's buttons 4 and 5 are the wheel's up and down, one notch per click.
    input_.clickButton(4);
    input_.clickButton(5);
    input_.clickButton(5);
    ASSERT_TRUE(waitForEvents(3));

    const std::vector<InputEvent>& events = view_.events();
    std::vector<float> deltas;
    for (const InputEvent& event : events) {
        EXPECT_EQ(event.type, Type::scrollWheel);
        deltas.push_back(event.deltaY);
    }
    // Up is +1 and down is -1, one scroll event per click.
    EXPECT_EQ(deltas, (std::vector<float>{1, -1, -1}));
    EXPECT_FLOAT_EQ(events[0].locationX, 50);
    // 300 - 60 = 240: the wheel's location is flipped like the pointer's.
    EXPECT_FLOAT_EQ(events[0].locationY, viewHeight - 60);
}

// Touchpads and fine wheels send parts of a notch, which XTest cannot make.
TEST_F(InputEventAdapterTest, WheelFractionsAddUpToWholeNotches) {
    // Angles in Qt's units, 120 to a notch, with the notches each step must give: 40 three times
    // makes one; 150 gives one and keeps 30, which 90 brings to one more; -60 twice gives one
    // down; -200 gives one and keeps -80, which -40 completes.
    const struct {
        int angle;
        float notches;
    } steps[] = {{40, 0}, {40, 0}, {40, 1}, {150, 1}, {90, 1}, {-60, 0}, {-60, -1}, {-200, -1}, {-40, -1}, {0, 0}};
    for (const auto& step : steps) {
        const QPointF position(10, 20);
        // Made by hand and given straight to the view's adapter, so no event loop is needed and
        // the leftover angle carries from step to step; only angleDelta is set.
        QWheelEvent wheel(position, view_.mapToGlobal(position), QPoint(), QPoint(0, step.angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        const InputEvent event = view_.adapter().wheelEvent(wheel, view_);
        EXPECT_EQ(event.type, Type::scrollWheel);
        EXPECT_EQ(event.deltaY, step.notches) << step.angle;
    }
}

}  // namespace
}  // namespace platform
