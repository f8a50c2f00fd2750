// The connection's OpenGL view in a real window under the test's own Xvfb: which mouse events it
// hands on, what it announces, and the local pointer as the X server shows it (XFixes).

#include "ConnectionWindowHarness.h"
#include "EventLoopWait.h"
#include "InputEvent.h"
#include "MacKeyCodeTable.h"
#include "NSCursorHideAddition.h"
#include "NativeWindowTree.h"
#include "NotificationLog.h"
#include "PointValue.h"
#include "RecordingEventManager.h"
#include "RectangleValue.h"
#include "ViewerNotifications.h"
#include "XCursorProbe.h"
#include "XTestInput.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace teleskiff {

// Lets gtest print rectangles in failure output.
void PrintTo(const RectangleValue& value, std::ostream* stream) {
    *stream << "(" << value.x << ", " << value.y << ", " << value.width << " x " << value.height << ")";
}

void PrintTo(const PointValue& value, std::ostream* stream) { *stream << "(" << value.x << ", " << value.y << ")"; }

namespace {

using platform::InputEvent;
using Type = InputEvent::Type;
using Form = SkiffWindow::Form;
using CursorVisibility = SkiffWindow::CursorVisibility;

// X button numbers: 1 is the left button, 4 one upward step of the wheel.
constexpr unsigned leftButton = 1;
constexpr unsigned wheelUpButton = 4;

class SkiffOpenGLViewTest : public testing::Test {
protected:
    // Undoes any hiding left by the view so that the next case starts with a visible pointer.
    void TearDown() override { NSCursorHideAddition::unhideForSure(); }

    // Wherever the case before left the pointer, each move of this one into the view is a
    // move Qt reports.
    void start(ConnectionWindowHarness::Settings settings) {
        // Parked before the window appears, so the case's first move into the view is one Qt
        // reports.
        ASSERT_TRUE(parkPointer(input_));
        harness_.emplace(settings);
        // The delegate is set and the logs made before showing, so events and announcements from
        // the first pass are all recorded.
        harness_->view().setDelegate(&manager_);
        resizes_.emplace(QBXContextDidResizeNotification, &view().openGLContext());
        moves_.emplace(QBXMouseLocationChangedNotification, &view().openGLContext());
        ASSERT_TRUE(harness_->showWithFocus());
    }

    SkiffOpenGLView& view() { return harness_->view(); }
    SkiffWindow& window() { return harness_->window(); }

    // The screen point of a point of the view (x right, y down from its top-left corner).
    QPoint onScreen(int x, int y) { return view().mapToGlobal(QPoint(x, y)); }
    void movePointerInView(int x, int y) {
        const QPoint place = onScreen(x, y);
        input_.movePointer(place.x(), place.y());
    }

    bool managerGets(Type type) {
        return platform::spinEventLoopUntil([&] { return !manager_.eventsOfType(type).empty(); });
    }
    bool pointerShows(bool blank) {
        return platform::spinEventLoopUntil([&] { return probe_.isBlank() == blank; });
    }
    // What the server shows once it has handled what the application asked for so far.
    bool pointerIsBlankNow() {
        // processEvents sends the pending requests and sync waits for the X server to handle them,
        // so the probe reads a settled state.
        QCoreApplication::processEvents();
        QGuiApplication::sync();
        return probe_.isBlank();
    }
    void typeKey(const char* xkbKeyName) { input_.tapKey(input_.keyCodeOf(xkbKeyName)); }
    bool managerGetsKeyDown(const char* xkbKeyName) {
        // The manager records Mac key codes, so the XKB name is converted before the lookup.
        const std::uint16_t code = platform::MacKeyCodeTable::macKeyCode(xkbKeyName);
        return platform::spinEventLoopUntil([&] { return manager_.keyDownOf(code).has_value(); });
    }

    platform::XTestInput input_;
    platform::XCursorProbe probe_;
    RecordingEventManager manager_;
    std::optional<ConnectionWindowHarness> harness_;
    std::optional<NotificationLog> resizes_;
    std::optional<NotificationLog> moves_;
};

// ---- what the view hands on -------------------------------------------------------------------

TEST_F(SkiffOpenGLViewTest, TwoMovesToOneSpotAreAnnouncedAndForwardedOnce) {
    start({});
    // Synthetic events go straight to the view, so both land on exactly the same spot with no
    // server in between.
    const auto moveTo = [&](int x, int y) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), QPointF(onScreen(x, y)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&view(), &move);
    };
    moveTo(30, 40);
    moveTo(30, 40);
    ASSERT_EQ(moves_->count(), 1u);
    // The announced y counts up from the view's bottom; in a view 300 high, 40 down becomes 260.
    EXPECT_EQ(PointValue::fromValue(moves_->lastUserInfo()), (PointValue{30, static_cast<float>(view().height() - 40)}));
    EXPECT_EQ(manager_.eventsOfType(Type::mouseMoved).size(), 1u);

    // One pixel over is a new spot, so both the announcement and the forwarding happen again.
    moveTo(31, 40);
    EXPECT_EQ(moves_->count(), 2u);
    EXPECT_EQ(manager_.eventsOfType(Type::mouseMoved).size(), 2u);
}

TEST_F(SkiffOpenGLViewTest, ButtonsAreDroppedWhileTheWindowIsNotActiveAndTheWheelIsNot) {
    start({});
    QWidget other;
    ASSERT_TRUE(activateOtherWindow(other));
    // The pointer goes over the view while the other window holds the focus.
    movePointerInView(50, 50);
    input_.clickButton(leftButton);
    input_.clickButton(wheelUpButton);
    // The wheel click comes after the left click, so waiting for it gives the left click time to
    // arrive before the checks that it was dropped.
    ASSERT_TRUE(managerGets(Type::scrollWheel));
    EXPECT_TRUE(manager_.eventsOfType(Type::leftMouseDown).empty());
    EXPECT_TRUE(manager_.eventsOfType(Type::leftMouseUp).empty());
    EXPECT_TRUE(manager_.eventsOfType(Type::mouseMoved).empty());
}

TEST_F(SkiffOpenGLViewTest, AReleaseOutsideTheViewAfterADragIsNotForwarded) {
    start({});
    movePointerInView(50, 50);
    input_.pressButton(leftButton);
    ASSERT_TRUE(managerGets(Type::leftMouseDown));
    movePointerInView(60, 50);
    ASSERT_TRUE(managerGets(Type::leftMouseDragged));
    // Still held, 200 pixels past the right edge.
    movePointerInView(view().width() + 200, 50);
    ASSERT_TRUE(platform::spinEventLoopUntil([&] {
        // Outside the view the announcement still follows the pointer, with the y flipped.
        return PointValue::fromValue(moves_->lastUserInfo()) ==
               PointValue{static_cast<float>(view().width() + 200), static_cast<float>(view().height() - 50)};
    })) << "a drag outside is still announced";
    input_.releaseButton(leftButton);
    // The move back inside after the release produces a move that marks the release as handled.
    movePointerInView(70, 60);
    ASSERT_TRUE(managerGets(Type::mouseMoved));
    // Only the drag inside the view was forwarded as a drag.
    EXPECT_EQ(manager_.eventsOfType(Type::leftMouseDragged).size(), 1u);
    EXPECT_TRUE(manager_.eventsOfType(Type::leftMouseUp).empty());
}

TEST_F(SkiffOpenGLViewTest, TheWheelIsForwardedDuringADragOutsideTheView) {
    start({});
    movePointerInView(50, 50);
    input_.pressButton(leftButton);
    movePointerInView(view().width() + 200, 50);
    input_.clickButton(wheelUpButton);
    ASSERT_TRUE(managerGets(Type::scrollWheel));
    // The wheel is reported at the pointer's place outside the view.
    EXPECT_GT(manager_.eventsOfType(Type::scrollWheel).front().locationX, view().width());
    // Released so the button is not left held for the next case.
    input_.releaseButton(leftButton);
}

// ---- the local pointer ------------------------------------------------------------------------

TEST_F(SkiffOpenGLViewTest, CursorMode1HidesThePointerOverTheViewOnlyAndTypingLeavesItAlone) {
    start({.cursor = CursorVisibility::hiddenOverView});
    movePointerInView(50, 50);
    ASSERT_TRUE(pointerShows(true));
    // Onto the menu bar: still over the window, no longer over the view.
    const QPoint menuBar = window().menuBar()->mapToGlobal(QPoint(window().menuBar()->width() - 5, 5));
    input_.movePointer(menuBar.x(), menuBar.y());
    ASSERT_TRUE(pointerShows(false));
    typeKey("AC01");
    // Only once the key has reached the manager is the pointer checked.
    ASSERT_TRUE(managerGetsKeyDown("AC01"));
    EXPECT_FALSE(pointerIsBlankNow());
    movePointerInView(60, 60);
    EXPECT_TRUE(pointerShows(true));
}

TEST_F(SkiffOpenGLViewTest, CursorMode1HidesThePointerAgainWhenTheFocusComesBack) {
    start({.cursor = CursorVisibility::hiddenOverView});
    movePointerInView(50, 50);
    ASSERT_TRUE(pointerShows(true));
    QWidget other;
    ASSERT_TRUE(activateOtherWindow(other));
    ASSERT_TRUE(pointerShows(false));
    ASSERT_TRUE(harness_->showWithFocus());
    EXPECT_TRUE(pointerShows(true));
}

// The pause is the view's timer: the pointer is hidden once it has fired, and each move starts
// it again.
TEST_F(SkiffOpenGLViewTest, CursorMode2HidesThePointerAfterAPauseAndShowsItOnTheNextMove) {
    start({.cursor = CursorVisibility::hiddenAfterPause});
    movePointerInView(50, 50);
    ASSERT_TRUE(pointerShows(true));
    // The first move's pause has already run out: the pointer is hidden and the timer has stopped.
    EXPECT_FALSE(view().isMouseHideTimerRunning());
    movePointerInView(70, 50);
    // A move shows the pointer and starts the timer again.
    ASSERT_TRUE(pointerShows(false));
    EXPECT_TRUE(view().isMouseHideTimerRunning());
    // With no further move, the timer fires and the pointer is hidden again.
    EXPECT_TRUE(pointerShows(true));
}

TEST_F(SkiffOpenGLViewTest, CursorMode2LosingTheFocusStopsTheTimerAndShowsThePointer) {
    start({.cursor = CursorVisibility::hiddenAfterPause});
    movePointerInView(50, 50);
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return view().isMouseHideTimerRunning(); }));
    QWidget other;
    ASSERT_TRUE(activateOtherWindow(other));
    // Checked right after activation with no wait: losing the focus has already stopped the timer.
    EXPECT_FALSE(view().isMouseHideTimerRunning());
    EXPECT_FALSE(pointerIsBlankNow());

    // Back with the pointer still over the view: the timer runs again, and hides it.
    ASSERT_TRUE(harness_->showWithFocus());
    // Back in focus with the pointer still over the view, the timer hides it again. Leaving once
    // more shows it.
    ASSERT_TRUE(pointerShows(true));
    ASSERT_TRUE(activateOtherWindow(other));
    EXPECT_TRUE(pointerShows(false));
}

TEST_F(SkiffOpenGLViewTest, CursorMode0TypingHidesThePointerUntilTheMouseMoves) {
    start({.cursor = CursorVisibility::normal});
    movePointerInView(50, 50);
    // Waiting for the move lets the pointer's state settle before the check that it is visible.
    ASSERT_TRUE(managerGets(Type::mouseMoved));
    EXPECT_FALSE(pointerIsBlankNow());
    typeKey("AC01");
    // Typing hides the pointer in this mode too, and the next move shows it.
    ASSERT_TRUE(pointerShows(true));
    movePointerInView(60, 50);
    EXPECT_TRUE(pointerShows(false));
}

// ---- what the view announces ------------------------------------------------------------------

struct AnnouncementCase {
    const char* name;
    Form form;
    bool invasive;
    const char* hint;
};

void PrintTo(const AnnouncementCase& announcement, std::ostream* stream) { *stream << announcement.name; }

class ContextAnnouncementTest : public SkiffOpenGLViewTest, public testing::WithParamInterface<AnnouncementCase> {};

// Bounds in device pixels from the origin: a 400x300 view at ratio 2 gives (0, 0, 800 x 600).
RectangleValue boundsOf(const QWidget& view) {
    const qreal ratio = view.devicePixelRatioF();
    return {0, 0, static_cast<float>(view.width() * ratio), static_cast<float>(view.height() * ratio)};
}

TEST_P(ContextAnnouncementTest, ResizeNotificationCarriesTheBoundsTheFormAndTheHint) {
    const AnnouncementCase& announcement = GetParam();
    start({.form = announcement.form, .invasive = announcement.invasive});
    // Waits for the first announcement, which the first drawing pass makes.
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return resizes_->count() > 0; }));
    const platform::plist::Value& info = resizes_->lastUserInfo();
    ASSERT_NE(info.find(QBXContextDidResizeNotificationNewSize), nullptr);
    EXPECT_EQ(RectangleValue::fromValue(*info.find(QBXContextDidResizeNotificationNewSize)), boundsOf(view()));
    ASSERT_NE(info.find(QBXContextDidResizeNotificationIsFullscreen), nullptr);
    ASSERT_NE(info.find(QBXContextDidResizeNotificationIsFullscreen)->asBoolean(), nullptr);
    EXPECT_EQ(*info.find(QBXContextDidResizeNotificationIsFullscreen)->asBoolean(), announcement.form == Form::fullScreen);
    ASSERT_NE(info.find(QBXContextDidResizeNotificationString), nullptr);
    ASSERT_NE(info.find(QBXContextDidResizeNotificationString)->asString(), nullptr);
    // Across the cases the hint follows only the invasive setting, not the form.
    EXPECT_EQ(*info.find(QBXContextDidResizeNotificationString)->asString(), announcement.hint);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ContextAnnouncementTest,
    testing::Values(
        AnnouncementCase{"Windowed", Form::windowed, false, "Press Super+F to exit fullscreen"},
        AnnouncementCase{"WindowedInvasive", Form::windowed, true, "Press Ctrl+Esc to exit fullscreen"},
        AnnouncementCase{"FullScreen", Form::fullScreen, false, "Press Super+F to exit fullscreen"},
        AnnouncementCase{"FullScreenInvasive", Form::fullScreen, true, "Press Ctrl+Esc to exit fullscreen"}),
    [](const testing::TestParamInfo<AnnouncementCase>& info) { return std::string(info.param.name); });

// Empty when the notification carries no size.
std::optional<RectangleValue> announcedBounds(const platform::plist::Value& info) {
    const platform::plist::Value* bounds = info.find(QBXContextDidResizeNotificationNewSize);
    return bounds != nullptr ? RectangleValue::fromValue(*bounds) : std::nullopt;
}

TEST_F(SkiffOpenGLViewTest, AResizeIsAnnouncedWithTheNewBounds) {
    start({.contentSize = {400, 300}});
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return resizes_->count() > 0; }));
    window().resize(window().width() + 120, window().height() + 60);
    // A 400x300 view grows by the window's 120x60 to 520x360, so the whole growth goes to the
    // view.
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return view().size() == QSize(520, 360); }));
    // Earlier announcements may come in between; only the latest one has to match the new bounds.
    EXPECT_TRUE(platform::spinEventLoopUntil([&] { return announcedBounds(resizes_->lastUserInfo()) == boundsOf(view()); }));
}

TEST_F(SkiffOpenGLViewTest, AChangeOfFormAnnouncesTheLossOfTheContextAndThenTheNewOne) {
    start({});
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return resizes_->count() > 0; }));
    std::vector<std::string> order;
    // The two registrations record the order of the notifications, and the log records whether the
    // context was current.
    const platform::ObserverRegistration loss(platform::NotificationCenter::defaultCenter(),
                                              QBXContextWillBeDestroyedNotification, &view().openGLContext(),
                                              [&](const platform::Notification&) { order.emplace_back("loss"); });
    const platform::ObserverRegistration resize(platform::NotificationCenter::defaultCenter(),
                                                QBXContextDidResizeNotification, &view().openGLContext(),
                                                [&](const platform::Notification&) { order.emplace_back("resize"); });
    NotificationLog losses(QBXContextWillBeDestroyedNotification, &view().openGLContext());

    harness_->toggleWindowSize();
    ASSERT_TRUE(harness_->waitForForm(Form::fullScreen));
    // Waits for a resize flagged full screen, since a windowed one may still be the latest.
    ASSERT_TRUE(platform::spinEventLoopUntil([&] {
        const platform::plist::Value* flag = resizes_->lastUserInfo().find(QBXContextDidResizeNotificationIsFullscreen);
        return flag != nullptr && flag->asBoolean() != nullptr && *flag->asBoolean();
    }));
    EXPECT_EQ(announcedBounds(resizes_->lastUserInfo()), boundsOf(view()));
    ASSERT_EQ(losses.count(), 1u);
    // The old context was still current when its loss was announced.
    EXPECT_TRUE(losses.entries().front().contextWasCurrent);
    ASSERT_FALSE(order.empty());
    // The loss comes before any resize that follows it.
    EXPECT_EQ(order.front(), "loss");
}

// Whatever the form, the view's own native window is what shows on its part of the screen and
// what the pointer reaches: no window of the frames is left over it or beside it, and moves
// over it are the view's.
TEST_F(SkiffOpenGLViewTest, AfterEachChangeOfFormNothingCoversTheViewAndThePointerReachesIt) {
    start({});
    // The case starts windowed, so it goes to full screen and then back.
    for (const Form form : {Form::fullScreen, Form::windowed}) {
        harness_->toggleWindowSize();
        ASSERT_TRUE(harness_->waitForForm(form));
        const NativeWindowTree tree(static_cast<unsigned long>(window().winId()));
        const auto viewWindow = static_cast<unsigned long>(view().winId());
        // No other native window overlaps the view's own native window.
        EXPECT_TRUE(tree.strangersOverlapping(viewWindow).empty()) << tree.description();

        // Cleared so that only moves made after the change count.
        manager_.clear();
        movePointerInView(view().width() / 3, view().height() / 4);
        // Two different points, so at least one of them is a move Qt reports.
        movePointerInView(view().width() / 2, view().height() / 3);
        EXPECT_TRUE(managerGets(Type::mouseMoved)) << (form == Form::fullScreen ? "full screen" : "windowed");
    }
}

}  // namespace
}  // namespace teleskiff
