// MouseEventManager over a real write queue, a framebuffer of a chosen size and a context whose
// viewport the test sets: the messages it queues are read back byte for byte.

#include "CountingBeeper.h"
#include "FilledPasteboard.h"
#include "FixedViewportContext.h"
#include "InputEvent.h"
#include "LogCapture.h"
#include "MTQueue.h"
#include "MouseEventManager.h"
#include "NetworkConnection.h"
#include "NotificationCenter.h"
#include "QueuedMessages.h"
#include "SkiffScreen.h"
#include "ViewerNotifications.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace teleskiff {
namespace {

using platform::InputEvent;
using Type = InputEvent::Type;

// These are also the initial viewport size, so in the default fixture a view point (x, y) maps to
// framebuffer (x, 300 - y). For example, a click at (12, 280) arrives at (12, 20).
constexpr float screenWidth = 400;
constexpr float screenHeight = 300;

// One decoded PointerEvent: the button mask and the framebuffer position.
struct Pointer {
    int mask;
    int x;
    int y;
    bool operator==(const Pointer&) const = default;
};

// Lets failing expectations print pointers readably.
void PrintTo(const Pointer& pointer, std::ostream* stream) {
    *stream << "(mask " << pointer.mask << " at " << pointer.x << ", " << pointer.y << ")";
}

InputEvent mouse(Type type, float x, float y, std::uint32_t flags = 0, int buttonNumber = 0) {
    InputEvent event;
    event.type = type;
    event.locationX = x;
    event.locationY = y;
    event.modifierFlags = flags;
    event.buttonNumber = buttonNumber;
    return event;
}

// Wheel events are placed at view (40, 250), which is framebuffer (40, 50) with the default
// viewport.
InputEvent wheel(float deltaY) {
    InputEvent event = mouse(Type::scrollWheel, 40, 250);
    event.deltaY = deltaY;
    return event;
}

class MouseEventManagerTest : public testing::Test {
protected:
    // The framebuffer is sized before any manager exists; tests that resize it later rely on the
    // manager noticing.
    MouseEventManagerTest() { screen_->resizeToWidth(screenWidth, screenHeight, 4); }

    // osType selects the button mapping checked in ButtonMaskTest. Each call builds a new manager
    // on whatever screen_ holds at that moment, which the logging test uses to give a second
    // manager an unsized screen.
    std::unique_ptr<MouseEventManager> makeManager(const std::string& osType = "Generic") {
        auto manager = std::make_unique<MouseEventManager>(screen_, *connection_, context_, osType);
        manager->setBeeper(beeper_);
        manager->setPasteboard(pasteboard_);
        return manager;
    }

    MTQueue& queue() { return *connection_->writeQueue(); }

    // One-byte 0xee messages only lengthen the queue. They let a test start from a chosen length
    // for the back-pressure rules, and pointersSent skips them.
    void fillQueue(int count) {
        for (int index = 0; index < count; ++index) queue().push(Message{0xee});
    }

    // Every PointerEvent queued since the last call, decoded; other messages fail the test.
    std::vector<Pointer> pointersSent() {
        // Draining the queue means each call returns only what was queued since the previous one.
        std::vector<Pointer> pointers;
        for (const Message& message : takeQueuedMessages(queue())) {
            if (message.size() == 1 && message[0] == 0xee) continue;  // the test's own filling
            EXPECT_EQ(message.size(), 6u);
            EXPECT_EQ(message.at(0), 5);
            // A PointerEvent is type byte 5, the mask, then x and y as big-endian 16-bit values.
            // For example, bytes 5, 1, 0, 12, 0, 20 decode to mask 1 at (12, 20).
            pointers.push_back({message.at(1), message.at(2) << 8 | message.at(3), message.at(4) << 8 | message.at(5)});
        }
        return pointers;
    }

    // The masks alone, for tests where the position does not matter.
    std::vector<int> masksSent() {
        std::vector<int> masks;
        for (const Pointer& pointer : pointersSent()) masks.push_back(pointer.mask);
        return masks;
    }

    std::shared_ptr<SkiffScreen> screen_ = std::make_shared<SkiffScreen>();
    std::unique_ptr<NetworkConnection> connection_ = NetworkConnection::withHosts({"127.0.0.1"}, 5900);
    // Tests may change the viewport with setViewport; a manager built earlier only reads the new
    // one after a resize notification.
    FixedViewportContext context_{{0, 0, screenWidth, screenHeight}};
    CountingBeeper beeper_;
    FilledPasteboard pasteboard_;
};

// ---- buttons --------------------------------------------------------------------------------------

struct MaskCase {
    // One button event and the mask the server type must turn it into.
    const char* name;
    const char* osType;
    Type type;
    int buttonNumber;
    int mask;
};

void PrintTo(const MaskCase& value, std::ostream* stream) { *stream << value.name; }

class ButtonMaskTest : public MouseEventManagerTest, public testing::WithParamInterface<MaskCase> {};

// The click at view y 280 arrives at framebuffer y 20 in every case.
TEST_P(ButtonMaskTest, ButtonGivesItsMaskForTheServerType) {
    auto manager = makeManager(GetParam().osType);
    manager->sendMouseEvent(mouse(GetParam().type, 12, 280, 0, GetParam().buttonNumber));
    EXPECT_EQ(pointersSent(), (std::vector<Pointer>{{GetParam().mask, 12, 20}}));
}

// Tiger swaps right and middle relative to Leopard and Generic: right is 2 and middle 4 there, 4
// and 2 elsewhere. An other-button event follows its button number, 0 as left and 1 as right,
// while 3 gives mask 0. Drags keep the pressed button's mask, and every release sends 0.
INSTANTIATE_TEST_SUITE_P(
    ServerTypes, ButtonMaskTest,
    testing::Values(MaskCase{"TigerLeft", "Mac (Tiger)", Type::leftMouseDown, 0, 1},
                    MaskCase{"TigerRight", "Mac (Tiger)", Type::rightMouseDown, 1, 2},
                    MaskCase{"TigerMiddle", "Mac (Tiger)", Type::otherMouseDown, 2, 4},
                    MaskCase{"LeopardRight", "Mac (Leopard)", Type::rightMouseDown, 1, 4},
                    MaskCase{"LeopardMiddle", "Mac (Leopard)", Type::otherMouseDown, 2, 2},
                    MaskCase{"GenericRight", "Generic", Type::rightMouseDown, 1, 4},
                    MaskCase{"GenericRightDrag", "Generic", Type::rightMouseDragged, 1, 4},
                    MaskCase{"GenericMiddle", "Generic", Type::otherMouseDown, 2, 2},
                    MaskCase{"GenericOtherDrag", "Generic", Type::otherMouseDragged, 2, 2},
                    MaskCase{"OtherAsLeft", "Generic", Type::otherMouseDown, 0, 1},
                    MaskCase{"OtherAsRight", "Generic", Type::otherMouseDown, 1, 4},
                    MaskCase{"BackButton", "Generic", Type::otherMouseDown, 3, 0},
                    MaskCase{"LeftUp", "Generic", Type::leftMouseUp, 0, 0},
                    MaskCase{"RightUp", "Generic", Type::rightMouseUp, 1, 0},
                    MaskCase{"OtherUp", "Generic", Type::otherMouseUp, 2, 0}),
    [](const testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

// realButtonBefore, when set, is sent first and its message thrown away, so only the later event's
// mask is compared.
struct LeftButtonCase {
    const char* name;
    std::optional<InputEvent> realButtonBefore;
    Type type;
    std::uint32_t flags;
    int mask;
};

void PrintTo(const LeftButtonCase& value, std::ostream* stream) { *stream << value.name; }

class LeftButtonRuleTest : public MouseEventManagerTest, public testing::WithParamInterface<LeftButtonCase> {};

TEST_P(LeftButtonRuleTest, ModifiersStandInForButtonsUntilARealOneIsUsed) {
    auto manager = makeManager();
    if (GetParam().realButtonBefore) {
        manager->sendMouseEvent(*GetParam().realButtonBefore);
        // Discards the real button's message so masksSent sees just the one event under test.
        pointersSent();
    }
    manager->sendMouseEvent(mouse(GetParam().type, 5, 5, GetParam().flags));
    EXPECT_EQ(masksSent(), std::vector<int>{GetParam().mask});
}

// A real right or middle press made before the left click changes how modifiers are read from then
// on.
const InputEvent realRight = mouse(Type::rightMouseDown, 1, 1, 0, 1);
const InputEvent realMiddle = mouse(Type::otherMouseDown, 1, 1, 0, 2);

// Control with a left click stands for the right button (4) until any real right or middle button
// has been used; after that it is a plain left click (1). Function stands for middle (2) even
// after a real right button, but not after a real middle one. A release sends 0 whatever modifiers
// are down.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeftButtonRuleTest,
    testing::Values(
        LeftButtonCase{"Plain", std::nullopt, Type::leftMouseDown, 0, 1},
        LeftButtonCase{"ControlIsRight", std::nullopt, Type::leftMouseDown, InputEvent::controlMask, 4},
        LeftButtonCase{"ControlDragIsRight", std::nullopt, Type::leftMouseDragged, InputEvent::controlMask, 4},
        LeftButtonCase{"ControlAfterRealRight", realRight, Type::leftMouseDown, InputEvent::controlMask, 1},
        LeftButtonCase{"ControlAfterRealMiddle", realMiddle, Type::leftMouseDown, InputEvent::controlMask, 1},
        LeftButtonCase{"FunctionIsMiddle", std::nullopt, Type::leftMouseDown, InputEvent::functionMask, 2},
        LeftButtonCase{"FunctionAfterRealRight", realRight, Type::leftMouseDown, InputEvent::functionMask, 2},
        LeftButtonCase{"FunctionAfterRealMiddle", realMiddle, Type::leftMouseDown, InputEvent::functionMask, 1},
        LeftButtonCase{"ReleaseWithControl", std::nullopt, Type::leftMouseUp, InputEvent::controlMask, 0}),
    [](const testing::TestParamInfo<LeftButtonCase>& info) { return std::string(info.param.name); });

// ---- wheel --------------------------------------------------------------------------------------

struct WheelCase {
    // One wheel delta and the masks of the messages it must produce, in order.
    const char* name;
    float deltaY;
    std::vector<int> masks;
};

void PrintTo(const WheelCase& value, std::ostream* stream) { *stream << value.name; }

class WheelTest : public MouseEventManagerTest, public testing::WithParamInterface<WheelCase> {};

// The delta is truncated to whole notches, positive giving 8 and negative 16: 3.7 gives three
// pairs of 8 then 0, and -1.2 one pair of 16 then 0. One extra release always follows the pairs,
// so a delta under one notch either way, 0.4 or -0.9, still sends a single 0.
TEST_P(WheelTest, EachWholeNotchIsAPressAndReleaseThenOneMoreRelease) {
    auto manager = makeManager();
    manager->sendMouseEvent(wheel(GetParam().deltaY));
    const std::vector<Pointer> pointers = pointersSent();
    std::vector<int> masks;
    for (const Pointer& pointer : pointers) {
        masks.push_back(pointer.mask);
        // Every message, the trailing release included, must be at framebuffer (40, 50).
        EXPECT_EQ(pointer, (Pointer{pointer.mask, 40, 50}));
    }
    EXPECT_EQ(masks, GetParam().masks);
}

INSTANTIATE_TEST_SUITE_P(Deltas, WheelTest,
                         testing::Values(WheelCase{"UpThreePointSeven", 3.7f, {8, 0, 8, 0, 8, 0, 0}},
                                         WheelCase{"DownOnePointTwo", -1.2f, {16, 0, 0}},
                                         WheelCase{"LessThanANotch", 0.4f, {0}},
                                         WheelCase{"LessThanANotchDown", -0.9f, {0}},
                                         WheelCase{"TwoUp", 2.0f, {8, 0, 8, 0, 0}}),
                         [](const testing::TestParamInfo<WheelCase>& info) { return std::string(info.param.name); });

// ---- mapping and clamping -----------------------------------------------------------------------

struct PlaceCase {
    // One event and the pointer messages it must produce, empty when it is dropped.
    const char* name;
    Type type;
    float x;
    float y;
    std::vector<Pointer> sent;
};

void PrintTo(const PlaceCase& value, std::ostream* stream) { *stream << value.name; }

class PlaceTest : public MouseEventManagerTest, public testing::WithParamInterface<PlaceCase> {};

// Plain moves outside the view are dropped, while drags, clicks and releases are clamped into 0 to
// 400 by 0 to 300, both ends included.
TEST_P(PlaceTest, PositionIsClampedAndMovesOutsideAreDropped) {
    auto manager = makeManager();
    manager->sendMouseEvent(mouse(GetParam().type, GetParam().x, GetParam().y));
    EXPECT_EQ(pointersSent(), GetParam().sent);
}

// Inside the view x is truncated and y flipped: 17.9, 200.5 gives 17 and 300 - 200.5 = 99.5,
// truncated to 99. A drag at x 405 clamps to 400, and one at view y 310 (framebuffer -10) to 0. A
// click at view y -3 (framebuffer 303) clamps to 300. View y 0 maps to 300, the height itself, and
// view y 300 to row 0.
INSTANTIATE_TEST_SUITE_P(
    Places, PlaceTest,
    testing::Values(PlaceCase{"MoveInside", Type::mouseMoved, 17.9f, 200.5f, {{0, 17, 99}}},
                    PlaceCase{"MoveLeftOfView", Type::mouseMoved, -5, 150, {}},
                    PlaceCase{"DragLeftOfView", Type::leftMouseDragged, -5, 150, {{1, 0, 150}}},
                    PlaceCase{"MoveRightOfView", Type::mouseMoved, 405, 150, {}},
                    PlaceCase{"DragRightOfView", Type::leftMouseDragged, 405, 150, {{1, 400, 150}}},
                    PlaceCase{"MoveAboveView", Type::mouseMoved, 20, 310, {}},
                    PlaceCase{"DragAboveView", Type::rightMouseDragged, 20, 310, {{4, 20, 0}}},
                    PlaceCase{"ClickBelowView", Type::leftMouseDown, 20, -3, {{1, 20, 300}}},
                    PlaceCase{"BottomEdgeIsTheHeight", Type::mouseMoved, 20, 0, {{0, 20, 300}}},
                    PlaceCase{"TopRowIsZero", Type::mouseMoved, 20, 300, {{0, 20, 0}}},
                    PlaceCase{"ReleaseOutside", Type::leftMouseUp, -8, -8, {{0, 0, 300}}}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// A 200 by 100 viewport over the 400 by 300 framebuffer scales x by 2 and y by 3 after the flip.
// (50, 25) gives x 100 and y (100 - 25) * 3 = 225. (199.5, 0.2) gives 399 and 99.8 * 3 = 299.4,
// truncated to 299.
TEST_F(MouseEventManagerTest, PositionIsScaledFromTheViewportToTheFramebuffer) {
    context_.setViewport({0, 0, 200, 100});
    auto manager = makeManager();
    manager->sendMouseEvent(mouse(Type::mouseMoved, 50, 25));
    manager->sendMouseEvent(mouse(Type::mouseMoved, 199.5f, 0.2f));
    EXPECT_EQ(pointersSent(), (std::vector<Pointer>{{0, 100, 225}, {0, 399, 299}}));
}

// While the zoom is active, the offset into the area is added to the framebuffer corner without
// scaling. View x 30 is 10 past the corner, so 300 + 10 = 310; flipped y 15 is 5 past it, so 200 +
// 5 = 205. Posting without a rectangle ends the zoom, and the same point then scales by 800 / 400
// = 2 to (60, 30).
TEST_F(MouseEventManagerTest, ZoomAreaMapsOneViewPixelToOneFramebufferPixelUntilTheZoomEnds) {
    screen_->resizeToWidth(800, 600, 4);
    auto manager = makeManager();
    const RectangleValue zoom{20, 10, 300, 200};  // the area's corner in the view; the pixel shown there

    platform::NotificationCenter::defaultCenter().post(QBXSmartZoomRectangleChangedNotification, &context_,
                                                       zoom.toValue());
    manager->sendMouseEvent(mouse(Type::mouseMoved, 30, screenHeight - 15));
    platform::NotificationCenter::defaultCenter().post(QBXSmartZoomRectangleChangedNotification, &context_);
    manager->sendMouseEvent(mouse(Type::mouseMoved, 30, screenHeight - 15));

    EXPECT_EQ(pointersSent(), (std::vector<Pointer>{{0, 310, 205}, {0, 60, 30}}));
}

// Only the width exceeds the 400 by 300 viewport, so x goes through the zoom to 300 + (30 - 20) =
// 310. y is scaled as usual: flipped 150 times 200 / 300 gives 100.
TEST_F(MouseEventManagerTest, ZoomMapsOnlyTheAxesWhereTheFramebufferIsLarger) {
    screen_->resizeToWidth(800, 200, 4);
    auto manager = makeManager();
    platform::NotificationCenter::defaultCenter().post(QBXSmartZoomRectangleChangedNotification, &context_,
                                                       RectangleValue{20, 10, 300, 50}.toValue());
    manager->sendMouseEvent(mouse(Type::mouseMoved, 30, 150));
    EXPECT_EQ(pointersSent(), (std::vector<Pointer>{{0, 310, 100}}));
}

// The manager keeps the viewport it read when built until the context posts a resize. The first
// move still uses 400 by 300 and gives (100, 200); the second scales by 400 / 800 to (50, 250).
TEST_F(MouseEventManagerTest, NewViewportIsReadWhenTheContextAnnouncesAResize) {
    auto manager = makeManager();
    context_.setViewport({0, 0, 800, 600});
    manager->sendMouseEvent(mouse(Type::mouseMoved, 100, 100));
    platform::NotificationCenter::defaultCenter().post(QBXContextDidResizeNotification, &context_);
    manager->sendMouseEvent(mouse(Type::mouseMoved, 100, 100));
    EXPECT_EQ(pointersSent(), (std::vector<Pointer>{{0, 100, 200}, {0, 50, 250}}));
}

// The connection thread resizes the framebuffer; the handler moves to the main thread, which
// keeps its event loop running meanwhile.
TEST_F(MouseEventManagerTest, FramebufferResizeOnTheConnectionThreadIsSeenByTheNextEvent) {
    auto manager = makeManager();
    std::future<void> resize = std::async(std::launch::async, [this] { screen_->resizeToWidth(800, 600, 4); });
    while (resize.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    manager->sendMouseEvent(mouse(Type::mouseMoved, 100, 100));
    // The new 800 by 600 framebuffer doubles both axes, so view (100, 100), flipped to 200,
    // becomes (200, 400).
    EXPECT_EQ(pointersSent(), (std::vector<Pointer>{{0, 200, 400}}));
}

// ---- the queue's length --------------------------------------------------------------------------

struct PressureCase {
    // A queue length to start from, one event, whether its message must appear, and the beeps
    // expected.
    const char* name;
    int queued;
    Type type;
    bool sent;
    int beeps;
};

void PrintTo(const PressureCase& value, std::ostream* stream) { *stream << value.name; }

class BackPressureTest : public MouseEventManagerTest, public testing::WithParamInterface<PressureCase> {};

// Moves and drags still go at 32 queued messages but are dropped silently at 33. Clicks and
// releases still go at 39 and are refused with one beep at 40.
TEST_P(BackPressureTest, QueueLengthDropsMovesFirstThenRefusesWithABeep) {
    auto manager = makeManager();
    fillQueue(GetParam().queued);
    manager->sendMouseEvent(mouse(GetParam().type, 10, 10));
    EXPECT_EQ(pointersSent().size(), GetParam().sent ? 1u : 0u);
    EXPECT_EQ(beeper_.beeps(), GetParam().beeps);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, BackPressureTest,
    testing::Values(PressureCase{"MoveAt32", 32, Type::mouseMoved, true, 0},
                    PressureCase{"MoveAt33", 33, Type::mouseMoved, false, 0},
                    PressureCase{"DragAt33", 33, Type::leftMouseDragged, false, 0},
                    PressureCase{"OtherDragAt33", 33, Type::otherMouseDragged, false, 0},
                    PressureCase{"ClickAt33", 33, Type::leftMouseDown, true, 0},
                    PressureCase{"ClickAt39", 39, Type::leftMouseDown, true, 0},
                    PressureCase{"ClickAt40", 40, Type::leftMouseDown, false, 1},
                    PressureCase{"ReleaseAt40", 40, Type::rightMouseUp, false, 1}),
    [](const testing::TestParamInfo<PressureCase>& info) { return std::string(info.param.name); });

// The refused press sends nothing yet still counts as held. resetState therefore sends the release
// at (10, 10) although the queue is over the limit, without a second beep.
TEST_F(MouseEventManagerTest, RefusedPressStillCountsAsHeldAndIsReleasedForSure) {
    auto manager = makeManager();
    fillQueue(40);
    manager->sendMouseEvent(mouse(Type::leftMouseDown, 30, 40));
    manager->resetState();
    EXPECT_EQ(pointersSent(), (std::vector<Pointer>{{0, 10, 10}}));
    EXPECT_EQ(beeper_.beeps(), 1);
}

// The press goes out at (30, 300 - 40 = 260). The refused release still clears the held record, so
// resetState then has nothing to release.
TEST_F(MouseEventManagerTest, RefusedReleaseLeavesNothingToReset) {
    auto manager = makeManager();
    manager->sendMouseEvent(mouse(Type::leftMouseDown, 30, 40));
    fillQueue(40);
    manager->sendMouseEvent(mouse(Type::leftMouseUp, 30, 40));
    manager->resetState();
    EXPECT_EQ(pointersSent(), (std::vector<Pointer>{{1, 30, 260}}));
}

// ---- releases -----------------------------------------------------------------------------------

TEST_F(MouseEventManagerTest, SaveStateReleasesWherePressedWithZeroBecomingTen) {
    auto manager = makeManager();
    manager->sendMouseEventWithPosition(0, 37, 1, false);
    manager->saveState();
    manager->saveState();
    EXPECT_EQ(pointersSent(), (std::vector<Pointer>{{1, 0, 37}, {0, 10, 37}}));
}

// The first resetState, with nothing held, sends nothing. After the right press at (200, 200), the
// release goes to (10, 10), and only once.
TEST_F(MouseEventManagerTest, ResetStateReleasesAtTenTenOnce) {
    auto manager = makeManager();
    manager->resetState();
    manager->sendMouseEvent(mouse(Type::rightMouseDown, 200, 100));
    manager->resetState();
    manager->resetState();
    EXPECT_EQ(pointersSent(), (std::vector<Pointer>{{4, 200, 200}, {0, 10, 10}}));
}

// 100 queued messages are far past the refusal length, yet the release from saveState is queued
// and no beep sounds.
TEST_F(MouseEventManagerTest, ForcedReleaseGoesInWhateverIsQueued) {
    auto manager = makeManager();
    manager->sendMouseEvent(mouse(Type::leftMouseDown, 30, 40));
    fillQueue(100);
    manager->saveState();
    EXPECT_EQ(pointersSent(), (std::vector<Pointer>{{1, 30, 260}, {0, 30, 260}}));
    EXPECT_EQ(beeper_.beeps(), 0);
}

// The notification's sender is this connection; the held left button is then released at (10, 10).
TEST_F(MouseEventManagerTest, ConnectionClosingReleasesAHeldButton) {
    auto manager = makeManager();
    manager->sendMouseEvent(mouse(Type::leftMouseDown, 30, 40));
    platform::NotificationCenter::defaultCenter().post(QBXConnectionNotificationConnectionWillClose,
                                                       connection_.get());
    EXPECT_EQ(pointersSent(), (std::vector<Pointer>{{1, 30, 260}, {0, 10, 10}}));
}

// The closing thread releases while the main thread is busy clicking: it must neither wait for
// the main thread nor tear the held-button record (ThreadSanitizer watches the second).
TEST_F(MouseEventManagerTest, ConnectionClosingOnAnotherThreadDuringABurstOfClicks) {
    auto manager = makeManager();
    std::atomic<bool> clicking{true};
    std::atomic<int> posts{0};
    std::thread closer([&] {
        while (clicking) {
            platform::NotificationCenter::defaultCenter().post(QBXConnectionNotificationConnectionWillClose,
                                                               connection_.get());
            ++posts;
        }
    });
    std::vector<Pointer> sent;
    // Each of the 2000 clicks queues a press and a release, 4000 messages, and the final press
    // plus its closing release adds two more, hence at least 4002. Any extra message is a (0, 10,
    // 10) release from the closer thread.
    for (int click = 0; click < 2000; ++click) {
        // x cycles through 0 to 299 so consecutive clicks differ.
        const float x = static_cast<float>(click % 300);
        manager->sendMouseEvent(mouse(Type::leftMouseDown, x, 100));
        manager->sendMouseEvent(mouse(Type::leftMouseUp, x, 100));
        if (click % 10 == 0) {
            const std::vector<Pointer> some = pointersSent();  // keeps the queue below the limits
            sent.insert(sent.end(), some.begin(), some.end());
        }
    }
    clicking = false;
    closer.join();
    // A press held when the last notification is posted makes the final message a release at (10,
    // 10).
    manager->sendMouseEvent(mouse(Type::leftMouseDown, 1, 100));
    platform::NotificationCenter::defaultCenter().post(QBXConnectionNotificationConnectionWillClose,
                                                       connection_.get());
    const std::vector<Pointer> rest = pointersSent();
    sent.insert(sent.end(), rest.begin(), rest.end());

    ASSERT_GE(sent.size(), 4002u);
    EXPECT_EQ(sent.back(), (Pointer{0, 10, 10}));
    int releasesAtTen = 0;
    for (const Pointer& pointer : sent) releasesAtTen += pointer == Pointer{0, 10, 10};
    // At most one release per notification posted, counting the last one; more would mean a single
    // hold released twice.
    EXPECT_LE(releasesAtTen, posts + 1);
    // No click in the burst may be refused.
    EXPECT_EQ(beeper_.beeps(), 0);
}

// ---- paste --------------------------------------------------------------------------------------

struct PasteCase {
    // The pasteboard's text, if any, and the single message the paste must queue, if any.
    const char* name;
    std::optional<std::u16string> text;
    std::optional<Message> sent;
};

void PrintTo(const PasteCase& value, std::ostream* stream) { *stream << value.name; }

class PasteTest : public MouseEventManagerTest, public testing::WithParamInterface<PasteCase> {};

// Sixty filler messages put the queue above the length at which clicks are refused, yet the paste
// is still queued and no beep sounds.
TEST_P(PasteTest, PlainTextGoesAsLatin1CutTextEvenOnAFullQueue) {
    auto manager = makeManager();
    fillQueue(60);
    pasteboard_.fill(GetParam().text);
    manager->paste();
    std::vector<Message> messages = takeQueuedMessages(queue());
    // The first 60 messages are the filler, leaving only what paste queued.
    messages.erase(messages.begin(), messages.begin() + 60);
    if (GetParam().sent) {
        EXPECT_EQ(messages, std::vector<Message>{*GetParam().sent});
    } else {
        EXPECT_TRUE(messages.empty());
    }
    EXPECT_EQ(beeper_.beeps(), 0);
}

// Each message has the RFB ClientCutText layout: type 6, three padding bytes, a big-endian 32-bit
// length, then one Latin-1 byte per character. Characters beyond Latin-1 become one '?' each, so
// the check mark and the emoji, though the emoji takes two UTF-16 units, give two '?' and length
// 4. Empty or absent text queues nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, PasteTest,
    testing::Values(PasteCase{"Abc", u"abc", Message{6, 0, 0, 0, 0, 0, 0, 3, 0x61, 0x62, 0x63}},
                    PasteCase{"Latin1", u"Grüße", Message{6, 0, 0, 0, 0, 0, 0, 5, 'G', 'r', 0xfc, 0xdf, 'e'}},
                    PasteCase{"BeyondLatin1IsLossy", u"a✓😀b", Message{6, 0, 0, 0, 0, 0, 0, 4, 'a', '?', '?', 'b'}},
                    PasteCase{"Empty", u"", std::nullopt},
                    PasteCase{"NoText", std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

// ---- what is logged -----------------------------------------------------------------------------

TEST_F(MouseEventManagerTest, EventsAreIgnoredWithALogLineWhileSizesAreWeird) {
    // Two managers each trip one size check: the first sees a viewport 0.5 wide, the second a
    // screen that was never sized. Neither queues anything, and each logs its own line.
    platform::LogCapture log;
    context_.setViewport({0, 0, 0.5f, 300});
    auto flatView = makeManager();
    flatView->sendMouseEvent(mouse(Type::leftMouseDown, 1, 1));
    context_.setViewport({0, 0, 400, 300});
    // Replacing screen_ affects only managers made afterwards; flatView keeps the sized one.
    screen_ = std::make_shared<SkiffScreen>();  // never sized
    auto noScreen = makeManager();
    noScreen->sendMouseEvent(mouse(Type::leftMouseDown, 1, 1));

    EXPECT_TRUE(pointersSent().empty());
    EXPECT_TRUE(log.containsText("MouseEventManager::sendMouseEvent OpenGL size weird"));
    EXPECT_TRUE(log.containsText("MouseEventManager::sendMouseEvent screensize size weird"));
}

TEST_F(MouseEventManagerTest, PositionBeyondTheFramebufferAskedForDirectlyIsLoggedAndDropped) {
    platform::LogCapture log;
    auto manager = makeManager();
    // Positions given directly are checked against the 400 by 300 framebuffer, edges included. x
    // 401 is past the width and is dropped with a log line, while (400, 300) is accepted unflipped
    // and later released at (10, 10).
    manager->sendMouseEventWithPosition(401, 5, 1, true);
    manager->sendMouseEventWithPosition(400, 300, 1, true);
    manager->resetState();
    EXPECT_EQ(pointersSent(), (std::vector<Pointer>{{1, 400, 300}, {0, 10, 10}}));
    EXPECT_TRUE(log.containsText("mouse out of window: 401 5"));
}

TEST_F(MouseEventManagerTest, KeyOnAManagerWithoutKeyboardIsOnlyLogged) {
    platform::LogCapture log;
    auto manager = makeManager();
    // A mouse manager has no keyboard, so the key queues nothing and only leaves a log line.
    manager->sendKeyWithNumber(0x61, true, true);
    EXPECT_TRUE(takeQueuedMessages(queue()).empty());
    EXPECT_TRUE(log.containsText("MouseEventManager::sendKeyWithNumber incorrectly called"));
}

}  // namespace
}  // namespace teleskiff
