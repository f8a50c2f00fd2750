/*
 * Turns each mouse event into one PointerEvent. The view position is mapped onto the framebuffer
 * and clamped. The queue's length is then checked, and the button mask is derived from the event
 * type, the modifiers and which real buttons have been seen. A wheel event becomes press and
 * release pairs of the wheel buttons instead. Screen, viewport and zoom state are refreshed by
 * notifications applied on the main thread, under the same recursive lock that the mapping holds.
 * The last queued mask and position let resetState and saveState queue a forced release. paste()
 * queues the pasteboard's text as client cut text.
 */
#include "MouseEventManager.h"

#include "Beeper.h"
#include "ClientMessage.h"
#include "EngineLog.h"
#include "MTQueue.h"
#include "MainThread.h"
#include "NetworkConnection.h"
#include "Pasteboard.h"
#include "SkiffOpenGLContext.h"
#include "ViewerNotifications.h"

#include <cmath>
#include <limits>

namespace teleskiff {

namespace {

using platform::InputEvent;
using Type = InputEvent::Type;

// Bits of connectedhardwarebuttonmask_: which real buttons have been used.
constexpr std::uint32_t realRightButtonUsed = 1;
constexpr std::uint32_t realOtherButtonUsed = 2;
// Bits of haszoom_: which axes go through the zoom area.
constexpr std::uint32_t zoomMapsX = 1;
constexpr std::uint32_t zoomMapsY = 2;

// The framebuffer's coordinates of a button release that has no place of its own.
constexpr std::uint16_t releasePlace = 10;

// Toward zero, as a signed 32-bit integer; out-of-range values saturate instead of being
// undefined.
std::int32_t truncated(float value) {
    if (std::isnan(value)) return 0;
    // -2^31 is exact in float, and its negation 2^31 is the first float above the int32 maximum,
    // so every value below it casts without overflow.
    constexpr float lowest = static_cast<float>(std::numeric_limits<std::int32_t>::min());
    constexpr float beyondHighest = -lowest;
    if (value <= lowest) return std::numeric_limits<std::int32_t>::min();
    if (value >= beyondHighest) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// Between 0 and `limit` inclusive; says whether it had to move.
bool clamp(std::int32_t& coordinate, float limit) {
    // The comparison with `limit` is done in float. A coordinate equal to the limit stays, e.g.
    // width 1024: 1024 stays, 1030 becomes 1024.
    if (coordinate < 0) {
        coordinate = 0;
        return true;
    }
    if (coordinate > limit) {
        coordinate = truncated(limit);
        return true;
    }
    return false;
}

bool isMoveOrDrag(Type type) {
    return type == Type::mouseMoved || type == Type::leftMouseDragged || type == Type::rightMouseDragged ||
           type == Type::otherMouseDragged;
}

// Lossy ISO Latin-1: a character beyond it becomes one question mark.
std::string latin1Of(const std::u16string& text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char16_t unit = text[index];
        // A surrogate pair is one character and so one '?', its low half skipped; a lone surrogate
        // also becomes '?'. For example, "é" followed by an emoji gives the byte 0xE9 then '?'.
        const bool pairStarts = unit >= 0xd800 && unit <= 0xdbff && index + 1 < text.size() &&
                                text[index + 1] >= 0xdc00 && text[index + 1] <= 0xdfff;
        if (pairStarts) ++index;
        bytes.push_back(unit <= 0xff ? static_cast<char>(unit) : '?');
    }
    return bytes;
}

}  // namespace

MouseEventManager::MouseEventManager(std::shared_ptr<SkiffScreen> screen, NetworkConnection& connection,
                                     SkiffOpenGLContext& context, std::string osType)
    : screenObject_(std::move(screen)),
      context_(context),
      writeQueue_(connection.writeQueue()),
      serverOsType_(std::move(osType)),
      beeper_(&Beeper::system()),
      pasteboard_(&Pasteboard::general()) {
    screensize_ = screenObject_->size();
    viewport_ = context_.viewPort();
    if (serverOsType_ == "Mac (Tiger)") {
        right_ = 2;
        middle_ = 4;
    }
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Each observer listens to one sender only: this screen, this context or this connection.
    observers_.emplace_back(center, QBXScreenDidChangeNotification, screenObject_.get(),
                            [this](const platform::Notification& note) { screenDidChangeSize(note); });
    observers_.emplace_back(center, QBXContextDidResizeNotification, &context_,
                            [this](const platform::Notification& note) { contextDidChangeSize(note); });
    observers_.emplace_back(center, QBXSmartZoomRectangleChangedNotification, &context_,
                            [this](const platform::Notification& note) { zoomRectangleDidChange(note); });
    // Runs on the thread that closes the connection, which queues the releases before it goes on.
    observers_.emplace_back(center, QBXConnectionNotificationConnectionWillClose, &connection,
                            [this](const platform::Notification&) { resetState(); });
}

MouseEventManager::~MouseEventManager() { stopObserving(); }

void MouseEventManager::stopObserving() { observers_.clear(); }

void MouseEventManager::sendMouseEvent(const InputEvent& event) {
    const std::lock_guard guard(inputStateLock_);
    if (viewport_.width < 1 || viewport_.height < 1) {
        ENGINE_LOG("OpenGL size weird");
        return;
    }
    if (screensize_.width < 1 || screensize_.height < 1) {
        ENGINE_LOG("screensize size weird");
        return;
    }
    // Zoomed, the offset from the zoom area's view origin is added to the framebuffer pixel shown
    // there, one to one. Otherwise it is scaled, e.g. 400 in an 800-wide view of a 1600-wide
    // screen gives 800.
    std::int32_t x = (haszoom_ & zoomMapsX) != 0
                         ? truncated(event.locationX - ew_.x + zoomorigin_.x)
                         : truncated(event.locationX / viewport_.width * screensize_.width);
    // The framebuffer's rows run down from its top edge.
    std::int32_t y = (haszoom_ & zoomMapsY) != 0
                         ? truncated(viewport_.height - event.locationY - ew_.y + zoomorigin_.y)
                         : truncated(screensize_.height - event.locationY / viewport_.height * screensize_.height);
    const bool outsideX = clamp(x, screensize_.width);
    const bool outsideY = clamp(y, screensize_.height);
    // Only plain moves outside the framebuffer are dropped. Drags, presses and releases go at the
    // clamped edge, so a button pressed inside can be released outside.
    if (event.type == Type::mouseMoved && (outsideX || outsideY)) return;
    // Dropped here, before the held-button record is touched; other events still face the refusal
    // limit in sendMouseEventWithPosition.
    if (isMoveOrDrag(event.type) && writeQueue_->count() > queueLengthDroppingMoves) return;

    const auto placeX = static_cast<std::uint16_t>(x);
    const auto placeY = static_cast<std::uint16_t>(y);
    if (event.type == Type::scrollWheel) {
        sendWheel(event.deltaY, placeX, placeY);
        return;
    }
    sendMouseEventWithPosition(placeX, placeY, buttonMaskFor(event), false);
}

std::uint8_t MouseEventManager::buttonMaskFor(const InputEvent& event) {
    switch (event.type) {
    case Type::leftMouseDown:
    case Type::leftMouseDragged:
        return leftButtonMask(event.modifierFlags);
    case Type::rightMouseDown:
    case Type::rightMouseDragged:
        // A real right button turns off Control's emulation of it. A real other button (below)
        // turns off both Control's and Function's.
        connectedhardwarebuttonmask_ |= realRightButtonUsed;
        return right_;
    case Type::otherMouseDown:
    case Type::otherMouseDragged:
        connectedhardwarebuttonmask_ |= realOtherButtonUsed;
        // Button numbers beyond 2 give a mask of 0, which queues an event with no button held.
        switch (event.buttonNumber) {
        case 0: return left_;
        case 1: return right_;
        case 2: return middle_;
        default: return 0;
        }
    default:
        return 0;  // releases and moves
    }
}

// A one-button mouse reaches the other buttons with Control (right) and Function (middle), until
// a real one has been used.
std::uint8_t MouseEventManager::leftButtonMask(std::uint32_t modifierFlags) const {
    // Control is checked first, so Control with Function gives the right button while no real
    // button has been used.
    if ((modifierFlags & InputEvent::controlMask) != 0 && connectedhardwarebuttonmask_ == 0) return right_;
    if ((modifierFlags & InputEvent::functionMask) != 0 && (connectedhardwarebuttonmask_ & realOtherButtonUsed) == 0)
        return middle_;
    return left_;
}

// Each whole notch is a press and a release of the wheel's button, and one release ends them.
void MouseEventManager::sendWheel(float deltaY, std::uint16_t x, std::uint16_t y) {
    // Truncated toward zero: 2.7 gives two presses and releases of mask 8 and then the closing
    // release; -0.5 gives no notch, only the release. The count is widened to 64 bits so the
    // absolute value of the int32 minimum fits.
    const std::int32_t notches = truncated(deltaY);
    const std::uint8_t button = notches < 0 ? wheelDownMask : wheelUpMask;
    for (std::int64_t notch = 0; notch < std::abs(std::int64_t{notches}); ++notch) {
        sendMouseEventWithPosition(x, y, button, false);
        sendMouseEventWithPosition(x, y, 0, false);
    }
    sendMouseEventWithPosition(x, y, 0, false);
}

void MouseEventManager::sendMouseEventWithPosition(std::uint16_t x, std::uint16_t y, std::uint8_t buttonMask,
                                                   bool forSure) {
    // Already held when called from sendMouseEvent; the mutex is recursive for that.
    const std::lock_guard guard(inputStateLock_);
    // The bound is inclusive, matching clamp, which can leave a coordinate equal to the size.
    if (x > screensize_.width || y > screensize_.height) {
        ENGINE_LOG("mouse out of window: %d %d", x, y);
        return;
    }
    // Recorded even when the queue then refuses the event: the record is what was asked for.
    lastButtonState_ = buttonMask;
    lastPositionX_ = x;
    lastPositionY_ = y;
    // Forced events skip this limit, so the releases of resetState and saveState are queued
    // whatever the queue's length.
    if (!forSure && writeQueue_->count() > queueLengthRefusingEvents) {
        beeper_->beep();
        return;
    }
    writeQueue_->push(ClientMessage::pointerEvent(buttonMask, x, y));
}

void MouseEventManager::resetState() {
    const std::lock_guard guard(inputStateLock_);
    // Queuing mask 0 also zeroes lastButtonState_, so a second call queues nothing.
    if (lastButtonState_ != 0) sendMouseEventWithPosition(releasePlace, releasePlace, 0, true);
}

void MouseEventManager::saveState() {
    const std::lock_guard guard(inputStateLock_);
    if (lastButtonState_ == 0) return;
    // Each axis is replaced separately: a last position of (0, 300) is released at (10, 300).
    sendMouseEventWithPosition(lastPositionX_ != 0 ? lastPositionX_ : releasePlace,
                               lastPositionY_ != 0 ? lastPositionY_ : releasePlace, 0, true);
}

void MouseEventManager::paste() {
    const std::optional<std::u16string> text = pasteboard_->plainText();
    if (!text) return;
    const std::string latin1 = latin1Of(*text);
    // Every character of a non-empty text yields one byte, so only empty text stops here.
    if (latin1.empty()) return;
    writeQueue_->push(ClientMessage::clientCutText(latin1));
}

void MouseEventManager::sendKeyWithNumber(std::uint32_t, bool, bool) { ENGINE_LOG("incorrectly called"); }

void MouseEventManager::screenDidChangeSize(const platform::Notification& notification) {
    if (!platform::isMainThread()) {
        platform::runOnMain([this, notification] { screenDidChangeSize(notification); }, true);
        return;
    }
    const std::lock_guard guard(inputStateLock_);
    screensize_ = screenObject_->size();
}

void MouseEventManager::contextDidChangeSize(const platform::Notification& notification) {
    if (!platform::isMainThread()) {
        platform::runOnMain([this, notification] { contextDidChangeSize(notification); }, true);
        return;
    }
    // The context is read before the lock is taken; only the store is guarded.
    const RectangleValue viewport = context_.viewPort();
    const std::lock_guard guard(inputStateLock_);
    viewport_ = viewport;
}

// The user info's origin is the zoom area's top-left corner in the view; its "size" carries the
// framebuffer position shown there.
void MouseEventManager::zoomRectangleDidChange(const platform::Notification& notification) {
    if (!platform::isMainThread()) {
        platform::runOnMain([this, notification] { zoomRectangleDidChange(notification); }, true);
        return;
    }
    const std::lock_guard guard(inputStateLock_);
    const std::optional<RectangleValue> zoom = RectangleValue::fromValue(notification.userInfo);
    // A notification without a rectangle turns zoom off, and both axes go back to scaling.
    if (!zoom) {
        haszoom_ = 0;
        return;
    }
    ew_ = {zoom->x, zoom->y};
    zoomorigin_ = {zoom->width, zoom->height};
    // Zoom maps only the axes where the framebuffer is larger than the view, e.g. a 2560×1440
    // framebuffer in a 1920×1600 view maps x through the zoom and scales y. The sizes are those at
    // this notification; a later resize leaves haszoom_ as it is.
    haszoom_ = (screensize_.width > viewport_.width ? zoomMapsX : 0) |
               (screensize_.height > viewport_.height ? zoomMapsY : 0);
}

}  // namespace teleskiff
