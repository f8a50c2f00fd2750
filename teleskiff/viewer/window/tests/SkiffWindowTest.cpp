// The connection window under the test's own Xvfb: its two forms as the X server sees them, keys
// typed through XTest and where they end up, and which commands it offers when.

#include "ConnectionWindowHarness.h"
#include "Defaults.h"
#include "ScratchFolder.h"
#include "EventLoopWait.h"
#include "InputEvent.h"
#include "MacKeyCodeTable.h"
#include "RecordingEventManager.h"
#include "SkiffWindowList.h"
#include "XTestInput.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using platform::InputEvent;
using Form = SkiffWindow::Form;
using Command = SkiffWindow::Command;

// Key-downs in the recording manager are looked up by Mac key code, so each XKB name given to
// XTest is translated through the shared table before a check.
std::uint16_t macKeyCode(const char* xkbKeyName) { return platform::MacKeyCodeTable::macKeyCode(xkbKeyName); }

// Members are destroyed in reverse order, so harness_ and its view go before manager_, which the
// view holds as its delegate.
class SkiffWindowTest : public testing::Test {
protected:
    // The delegate is set before the window is shown and focused, so the manager sees every key
    // from the first keystroke.
    void start(ConnectionWindowHarness::Settings settings) {
        harness_.emplace(settings);
        harness_->view().setDelegate(&manager_);
        ASSERT_TRUE(harness_->showWithFocus());
    }

    SkiffWindow& window() { return harness_->window(); }

    // Presses the keys in order, releases them in the reverse order.
    void type(const std::vector<const char*>& xkbKeyNames) {
        // XKB names become this display's X key codes one by one, keeping the order that chord
        // presses them in.
        std::vector<std::uint32_t> keys;
        for (const char* name : xkbKeyNames) keys.push_back(input_.keyCodeOf(name));
        input_.chord(keys);
    }

    bool managerGetsKeyDown(const char* xkbKeyName) {
        // Keys arrive through the X server, so the check spins the event loop until the manager
        // has a key-down for that key; false means the wait ran out without one.
        return platform::spinEventLoopUntil([&] { return manager_.keyDownOf(macKeyCode(xkbKeyName)).has_value(); });
    }

    platform::XTestInput input_;
    RecordingEventManager manager_;
    // Left empty until start, so each test picks its own settings; window() and the harness
    // accessors may only be used after start.
    std::optional<ConnectionWindowHarness> harness_;
};

// ---- the two forms ----------------------------------------------------------------------------

TEST_F(SkiffWindowTest, WindowedFormIsDecoratedWithTheViewAtTheContentRectangleBelowItsMenuBar) {
    start({.form = Form::windowed, .contentSize = {480, 320}});
    EXPECT_FALSE(window().windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(window().windowState().testFlag(Qt::WindowFullScreen));
    ASSERT_TRUE(window().menuBar()->isVisible());
    QStringList menus;
    for (QAction* menu : window().menuBar()->actions()) menus << menu->text();
    // The titles and their order are the menu bar's whole list, not just a subset.
    EXPECT_EQ(menus, (QStringList{"Teleskiff", "Edit", "View", "Connection", "Window"}));
    EXPECT_EQ(harness_->view().size(), QSize(480, 320));
    // The view sits at windowedOrigin, below the menu bar, and its size is exactly the requested
    // content size.
    EXPECT_EQ(harness_->view().mapToGlobal(QPoint(0, 0)), ConnectionWindowHarness::windowedOrigin);
}

TEST_F(SkiffWindowTest, FullScreenFormIsFramelessOverThePrimaryScreenWithTheFullScreenHint) {
    start({.form = Form::fullScreen});
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(window().windowFlags().testFlag(Qt::FramelessWindowHint));
    // The state a window manager reads as its full-screen hint.
    EXPECT_TRUE(window().windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_EQ(window().geometry(), screen);
    // The full-screen form has no menu bar items at all.
    EXPECT_EQ(window().menuBar()->actions().size(), 0);
    // The view covers the primary screen exactly, origin and size.
    EXPECT_EQ(QRect(harness_->view().mapToGlobal(QPoint(0, 0)), harness_->view().size()), screen);
}

// ---- where keys go ------------------------------------------------------------------------------

struct RoutingCase {
    const char* name;
    // Passed straight into the harness settings, and it decides which chords the window takes for
    // itself.
    bool invasive;
    std::vector<const char*> keys;
    // The form switches (and switches back on the same keys); else the last key reaches the
    // input manager, with these modifier bits.
    bool switchesForm;
    // Read only when switchesForm is false.
    std::uint32_t modifiersAtManager;
};

// gtest prints this name for a failing case instead of the struct's raw bytes.
void PrintTo(const RoutingCase& routing, std::ostream* stream) { *stream << routing.name; }

class KeyRoutingTest : public SkiffWindowTest, public testing::WithParamInterface<RoutingCase> {};

TEST_P(KeyRoutingTest, KeysReachTheWindowOrTheInputManager) {
    const RoutingCase& routing = GetParam();
    start({.invasive = routing.invasive});
    int quits = 0;
    // Counts quit triggers; no case may fire it, including the Super+Q case.
    QObject::connect(&window().action(Command::quit), &QAction::triggered, [&] { ++quits; });
    const char* lastKey = routing.keys.back();

    type(routing.keys);
    if (routing.switchesForm) {
        ASSERT_TRUE(harness_->waitForForm(Form::fullScreen));
        EXPECT_EQ(QRect(harness_->view().mapToGlobal(QPoint(0, 0)), harness_->view().size()),
                  QGuiApplication::primaryScreen()->geometry());
        type(routing.keys);
        ASSERT_TRUE(harness_->waitForForm(Form::windowed));
        EXPECT_EQ(harness_->toggles(), 2);
        // When the window takes the chord, the last key never reaches the manager on either press.
        EXPECT_FALSE(manager_.keyDownOf(macKeyCode(lastKey)).has_value());
    } else {
        ASSERT_TRUE(managerGetsKeyDown(lastKey));
        EXPECT_EQ(manager_.keyDownOf(macKeyCode(lastKey))->modifierFlags, routing.modifiersAtManager);
        // A key that goes to the server must not toggle the form.
        EXPECT_EQ(harness_->toggles(), 0);
    }
    EXPECT_EQ(quits, 0);
}

// Invasive mode swaps the form shortcut: Control+Escape switches only when invasive and Super+F
// only when not. In invasive mode, Super chords go to the server with the command bit, Super
// mapping to command and Alt to option.
INSTANTIATE_TEST_SUITE_P(
    Windows, KeyRoutingTest,
    testing::Values(
        RoutingCase{"InvasiveControlEscapeSwitchesTheForm", true, {"LCTL", "ESC"}, true, 0},
        RoutingCase{"InvasiveSuperQGoesToTheServer", true, {"LWIN", "AD01"}, false, InputEvent::commandMask},
        RoutingCase{"InvasiveSuperFGoesToTheServer", true, {"LWIN", "AC04"}, false, InputEvent::commandMask},
        RoutingCase{"SuperFSwitchesTheForm", false, {"LWIN", "AC04"}, true, 0},
        RoutingCase{"ControlEscapeGoesToTheServer", false, {"LCTL", "ESC"}, false, InputEvent::controlMask},
        RoutingCase{"TabGoesToTheServer", false, {"TAB"}, false, 0},
        RoutingCase{"ShiftTabGoesToTheServer", false, {"LFSH", "TAB"}, false, InputEvent::shiftMask},
        RoutingCase{"AltLetterGoesToTheServer", false, {"LALT", "AC01"}, false, InputEvent::optionMask}),
    [](const testing::TestParamInfo<RoutingCase>& info) { return std::string(info.param.name); });

// Alt alone is a key for the server too, never a way into the menu bar.
TEST_F(SkiffWindowTest, AltTappedAloneLeavesTheNextKeysWithTheServer) {
    start({.form = Form::windowed});
    // Alt is pressed and released as its own chord before the letter is typed.
    type({"LALT"});
    type({"AC01"});
    ASSERT_TRUE(managerGetsKeyDown("AC01"));
    // Focus staying on the view shows that the Alt tap did not move it into the menu bar.
    EXPECT_TRUE(harness_->view().hasFocus());
}

// ---- which commands are offered --------------------------------------------------------------

struct SizeCommandCase {
    const char* name;
    Form form;
    bool offered;
};

void PrintTo(const SizeCommandCase& sizes, std::ostream* stream) { *stream << sizes.name; }

class SizeCommandTest : public SkiffWindowTest, public testing::WithParamInterface<SizeCommandCase> {};

// A command that is not offered leaves its shortcut to the server.
TEST_P(SizeCommandTest, SizeCommandsAreOfferedInTheWindowedFormOnly) {
    const SizeCommandCase& sizes = GetParam();
    start({.form = sizes.form});
    // All three size commands share the form's offered flag. The full-screen toggle is enabled in
    // both forms.
    for (const Command command : {Command::halfSize, Command::actualSize, Command::doubleSize}) {
        EXPECT_EQ(window().action(command).isEnabled(), sizes.offered);
    }
    EXPECT_TRUE(window().action(Command::toggleFullscreen).isEnabled());

    // Super with 1, 0 and 2 in turn, so the size requests come in the order half, actual, doubled.
    type({"LWIN", "AE01"});
    type({"LWIN", "AE10"});
    type({"LWIN", "AE02"});
    // Each chord presses and releases Super, giving two flagsChanged events. Three chords make at
    // least 6, and zero modifiers on the last one means the final Super release has been delivered
    // in either case.
    ASSERT_TRUE(platform::spinEventLoopUntil([&] {
        return manager_.eventsOfType(InputEvent::Type::flagsChanged).size() >= 6 &&
               manager_.eventsOfType(InputEvent::Type::flagsChanged).back().modifierFlags == 0;
    }));
    using Size = SkiffWindowDelegate::PresetSize;
    if (sizes.offered) {
        EXPECT_EQ(harness_->sizeRequests(), (std::vector<Size>{Size::half, Size::actual, Size::doubled}));
        // Offered shortcuts are used by the window, so no key-down reaches the server.
        EXPECT_TRUE(manager_.eventsOfType(InputEvent::Type::keyDown).empty());
    } else {
        EXPECT_TRUE(harness_->sizeRequests().empty());
        EXPECT_TRUE(manager_.keyDownOf(macKeyCode("AE01")).has_value());
        EXPECT_TRUE(manager_.keyDownOf(macKeyCode("AE10")).has_value());
        EXPECT_TRUE(manager_.keyDownOf(macKeyCode("AE02")).has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, SizeCommandTest,
                         testing::Values(SizeCommandCase{"Windowed", Form::windowed, true},
                                         SizeCommandCase{"FullScreen", Form::fullScreen, false}),
                         [](const testing::TestParamInfo<SizeCommandCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SkiffWindowTest, SizeCommandsFollowTheFullScreenFlag) {
    start({.form = Form::windowed});
    // The enabled state follows the flag set directly, not only the form chosen when the window
    // was built.
    window().setFullScreenWindow(true);
    EXPECT_FALSE(window().action(Command::halfSize).isEnabled());
    window().setFullScreenWindow(false);
    EXPECT_TRUE(window().action(Command::halfSize).isEnabled());
}

// Opens a menu of the menu bar with a real click and waits until it shows.
QMenu* openMenu(SkiffWindow& window, platform::XTestInput& input, const QString& title) {
    // The first action whose text matches is clicked at the centre of its place on the bar. Null
    // comes back if no title matches or the menu does not show in time.
    QMenuBar* bar = window.menuBar();
    for (QAction* item : bar->actions()) {
        if (item->text() != title) continue;
        const QPoint place = bar->mapToGlobal(bar->actionGeometry(item).center());
        input.movePointer(place.x(), place.y());
        input.clickButton(1);
        QMenu* menu = item->menu();
        return platform::spinEventLoopUntil([&] { return menu->isVisible(); }) ? menu : nullptr;
    }
    return nullptr;
}

TEST_F(SkiffWindowTest, SmartZoomItemIsOfferedWhileTheViewSupportsItAndShowsThePreference) {
    start({.form = Form::windowed});
    QAction& smartZoom = window().action(Command::smartZoom);
    // Disabled and unchecked until the view reports support and the preference is set.
    EXPECT_FALSE(smartZoom.isEnabled());
    EXPECT_FALSE(smartZoom.isChecked());

    // Not offered: the shortcut is a key for the server.
    type({"LWIN", "AB01"});
    ASSERT_TRUE(managerGetsKeyDown("AB01"));
    EXPECT_FALSE(harness_->preferences().boolForKey("smartzoomenabled"));

    harness_->view().setSupportsSmartZoom(true);
    harness_->preferences().setValue("smartzoomenabled", true);
    // The enabled and checked states are checked with the View menu open.
    QMenu* view = openMenu(window(), input_, "View");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(smartZoom.isEnabled());
    EXPECT_TRUE(smartZoom.isChecked());
    view->close();

    // Cleared so the check below sees only what the next chord produces.
    manager_.clear();
    type({"LWIN", "AB01"});
    // Now offered, the shortcut flips the preference from true to false and is kept from the
    // server.
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return !harness_->preferences().boolForKey("smartzoomenabled"); }));
    EXPECT_FALSE(smartZoom.isChecked());
    EXPECT_FALSE(manager_.keyDownOf(macKeyCode("AB01")).has_value());

    // Once support is withdrawn, the item is disabled again even though it was just used.
    harness_->view().setSupportsSmartZoom(false);
    view = openMenu(window(), input_, "View");
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(smartZoom.isEnabled());
    view->close();
}

// ---- the window's life ------------------------------------------------------------------------

TEST_F(SkiffWindowTest, OpenWindowsAreListedUntilTheyClose) {
    // A scratch folder keeps this test's preferences apart from any others.
    platform::testpeers::ScratchFolder folder;
    platform::Defaults preferences("Teleskiff", folder.path());
    SkiffWindowList& list = SkiffWindowList::shared();
    int changes = 0;
    // The list outlives the test: the count must stop with it.
    const QObject counting;
    QObject::connect(&list, &SkiffWindowList::changed, &counting, [&] { ++changes; });

    // Each new window joins the shared list at construction and emits changed once, so two windows
    // make 2 changes.
    QPointer<SkiffWindow> first = new SkiffWindow(Form::windowed, QRect(10, 30, 200, 100), preferences);
    QPointer<SkiffWindow> second = new SkiffWindow(Form::fullScreen, QRect(0, 0, 1920, 1080), preferences);
    EXPECT_EQ(list.windows(), (std::vector<SkiffWindow*>{first, second}));
    EXPECT_EQ(changes, 2);

    first->show();
    // Closing takes the window off the list and emits at once, but it is freed later from the
    // event loop, which is what the QPointer wait below observes.
    first->close();
    EXPECT_EQ(list.windows(), (std::vector<SkiffWindow*>{second}));
    EXPECT_EQ(changes, 3);
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return first.isNull(); })) << "a closed window is freed";

    // Deleting a window that was never closed also removes it, making the fourth change.
    delete second.data();
    EXPECT_TRUE(list.windows().empty());
    EXPECT_EQ(changes, 4);
}

TEST_F(SkiffWindowTest, DelegateHearsOfFocusAndClosing) {
    start({.form = Form::windowed});
    // Showing with focus has already reported "key".
    EXPECT_EQ(harness_->windowEvents(), (std::vector<std::string>{"key"}));
    QWidget other;
    // Activating another window makes this one report "resign", and closing it then reports
    // "close", in that order.
    ASSERT_TRUE(activateOtherWindow(other));
    EXPECT_EQ(harness_->windowEvents(), (std::vector<std::string>{"key", "resign"}));
    window().close();
    EXPECT_EQ(harness_->windowEvents(), (std::vector<std::string>{"key", "resign", "close"}));
}

TEST_F(SkiffWindowTest, FullScreenFormTakesTheKeyboard) {
    start({.form = Form::fullScreen});
    // Even frameless, the full-screen window can become key and receives typed keys.
    EXPECT_TRUE(window().canBecomeKeyWindow());
    type({"AC01"});
    EXPECT_TRUE(managerGetsKeyDown("AC01"));
}

}  // namespace
}  // namespace teleskiff
