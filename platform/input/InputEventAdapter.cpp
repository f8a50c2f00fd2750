/*
 * Turns Qt key, mouse and wheel events for a view into InputEvents with Mac types, Mac key codes
 * and Mac modifier bits. Between events the adapter keeps its own state: the scan codes held down,
 * the modifier keys held, Caps Lock, and wheel angle not yet worth a whole notch. Every event's
 * modifier flags are built from that state rather than from Qt's. focusIn reloads key state from
 * the X server through the KeyboardLayout. Without a layout, every key gets the unknown key code
 * and no unmodified characters.
 */
#include "InputEventAdapter.h"

#include "KeyboardLayout.h"
#include "MacKeyCodeTable.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <QWheelEvent>
#include <QWidget>

#include <array>
#include <bit>

namespace platform {

namespace {

using Type = InputEvent::Type;

constexpr std::uint8_t capsLockKey = 57;

struct ModifierKey {
    std::uint8_t macKeyCode;
    std::uint32_t mask;
};

// Shift, Control and Alt each have a left and a right key, and the flags are the union of the
// masks of all held keys. Releasing one Shift while the other is still held therefore keeps
// shiftMask set.
constexpr std::array modifierKeys{
    ModifierKey{54, InputEvent::commandMask},  // right Super
    ModifierKey{55, InputEvent::commandMask},  // left Super
    ModifierKey{56, InputEvent::shiftMask},   ModifierKey{60, InputEvent::shiftMask},
    ModifierKey{58, InputEvent::optionMask},  // left Alt
    ModifierKey{61, InputEvent::optionMask},  // right Alt or AltGr
    ModifierKey{59, InputEvent::controlMask}, ModifierKey{62, InputEvent::controlMask},
};

// Returns 0 for any key not in the table, including Caps Lock, whose state is kept separately in
// capsLocked_.
std::uint32_t maskOfModifierKey(std::uint8_t macKeyCode) {
    for (const ModifierKey& key : modifierKeys) {
        if (key.macKeyCode == macKeyCode) return key.mask;
    }
    return 0;
}

bool isModifierKey(std::uint8_t macKeyCode) {
    return macKeyCode == capsLockKey || maskOfModifierKey(macKeyCode) != 0;
}

// Keypad keys and arrows carry the numeric-pad bit.
bool isOnNumericPad(std::uint8_t macKeyCode) {
    switch (macKeyCode) {
    case 65: case 67: case 69: case 71: case 75: case 76: case 78: case 81:  // keypad operators, Clear, Enter
    case 82: case 83: case 84: case 85: case 86: case 87: case 88: case 89: case 91: case 92:  // keypad digits
    case 123: case 124: case 125: case 126:  // arrows
        return true;
    default:
        return false;
    }
}

std::u16string utf16Of(char32_t character) {
    if (character == 0) return {};
    // A code point of 0 means no character and gives an empty string; characters above U+FFFF
    // become a surrogate pair.
    return QString::fromUcs4(&character, 1).toStdU16String();
}

// XKB-aware clients get the layout group in bits 13 and 14 of an event's state.
std::uint32_t layoutGroupOf(const QKeyEvent& event) {
    // Two bits give layout groups 0 to 3.
    return (event.nativeModifiers() >> 13) & 0x3;
}

// Qt's buttons are bits in the order left, right, middle, back, forward, further ones.
int buttonNumberOf(Qt::MouseButtons buttons) {
    // The index of the lowest set bit: left 0, right 1, middle 2. When several buttons are held,
    // the lowest one names the event.
    return std::countr_zero(static_cast<unsigned>(buttons.toInt()));
}

Type pressTypeOf(int buttonNumber) {
    if (buttonNumber == 0) return Type::leftMouseDown;
    return buttonNumber == 1 ? Type::rightMouseDown : Type::otherMouseDown;
}

Type releaseTypeOf(int buttonNumber) {
    if (buttonNumber == 0) return Type::leftMouseUp;
    return buttonNumber == 1 ? Type::rightMouseUp : Type::otherMouseUp;
}

Type dragTypeOf(int buttonNumber) {
    if (buttonNumber == 0) return Type::leftMouseDragged;
    return buttonNumber == 1 ? Type::rightMouseDragged : Type::otherMouseDragged;
}

// Origin at the view's bottom left, in device pixels: the top row is at the view's height, so
// that at 1:1 the bottom row is at 1 and no row of the framebuffer is out of reach.
void placeInView(InputEvent& event, QPointF position, const QWidget& view) {
    const qreal ratio = view.devicePixelRatioF();
    event.locationX = static_cast<float>(position.x() * ratio);
    // For example, with a view height of 100 at ratio 2, y 0 gives 200 and y 99.5 gives 1.
    event.locationY = static_cast<float>(view.height() * ratio - position.y() * ratio);
}

}  // namespace

InputEventAdapter::InputEventAdapter(KeyboardLayout* keyboard) : keyboard_(keyboard) {}

std::uint32_t InputEventAdapter::modifierFlags() const {
    std::uint32_t flags = capsLocked_ ? InputEvent::capsLockMask : 0;
    for (const std::uint8_t key : heldModifierKeys_) flags |= maskOfModifierKey(key);
    return flags;
}

void InputEventAdapter::pressOrReleaseModifier(std::uint8_t macKeyCode, bool press) {
    if (macKeyCode == capsLockKey) {
        // Each press flips the lock, matching how the server reports a toggled Caps Lock.
        capsLocked_ = !capsLocked_;  // called for presses only: each one locks or unlocks
    } else if (press) {
        heldModifierKeys_.insert(macKeyCode);
    } else {
        heldModifierKeys_.erase(macKeyCode);
    }
}

std::optional<InputEvent> InputEventAdapter::keyEvent(const QKeyEvent& event) {
    const bool press = event.type() == QEvent::KeyPress;
    const std::uint32_t keyCode = event.nativeScanCode();
    const std::uint8_t macKeyCode =
        keyboard_ != nullptr ? keyboard_->macKeyCode(keyCode) : MacKeyCodeTable::unknownKeyCode;
    // A release flagged as auto-repeat is dropped before keysDown_ changes, so the held key stays
    // recorded as down.
    if (!press && event.isAutoRepeat()) return std::nullopt;
    // A press of a key already in keysDown_ counts as a repeat even when Qt did not flag it.
    const bool repeat = event.isAutoRepeat() || (press && keysDown_.contains(keyCode));
    if (press) {
        keysDown_.insert(keyCode);
    } else {
        keysDown_.erase(keyCode);
    }

    InputEvent converted;
    converted.keyCode = macKeyCode;
    if (isModifierKey(macKeyCode)) {
        // Repeats of a modifier and releases of Caps Lock change no state and send nothing. Other
        // modifier releases send flagsChanged with that key's mask cleared, unless its twin is
        // still held.
        if (repeat || (macKeyCode == capsLockKey && !press)) return std::nullopt;
        pressOrReleaseModifier(macKeyCode, press);
        converted.type = Type::flagsChanged;
        converted.modifierFlags = modifierFlags();
        return converted;
    }
    converted.type = press ? Type::keyDown : Type::keyUp;
    // The numeric-pad bit is added per event from the key code and is never kept in the adapter's
    // state.
    converted.modifierFlags = modifierFlags() | (isOnNumericPad(macKeyCode) ? InputEvent::numericPadMask : 0);
    converted.characters = event.text().toStdU16String();
    converted.charactersIgnoringModifiers = charactersIgnoringModifiers(event);
    converted.isARepeat = repeat;
    return converted;
}

std::u16string InputEventAdapter::charactersIgnoringModifiers(const QKeyEvent& event) {
    if (keyboard_ == nullptr) return {};
    const bool shift = (modifierFlags() & InputEvent::shiftMask) != 0;
    // Shift comes from the adapter's own state, while the layout group comes from the event. The
    // characters therefore follow the layout that was active for this key.
    return utf16Of(keyboard_->characterWithShiftAlone(event.nativeScanCode(), layoutGroupOf(event), shift));
}

std::optional<InputEvent> InputEventAdapter::mouseEvent(const QMouseEvent& event, const QWidget& view) {
    InputEvent converted;
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    // A double click is reported as one more press of the same button.
    case QEvent::MouseButtonDblClick:
        converted.buttonNumber = buttonNumberOf(event.button());
        converted.type = pressTypeOf(converted.buttonNumber);
        break;
    case QEvent::MouseButtonRelease:
        converted.buttonNumber = buttonNumberOf(event.button());
        converted.type = releaseTypeOf(converted.buttonNumber);
        break;
    case QEvent::MouseMove:
        // A move with any button held becomes a drag of the lowest held button.
        if (event.buttons() == Qt::NoButton) {
            converted.type = Type::mouseMoved;
        } else {
            converted.buttonNumber = buttonNumberOf(event.buttons());
            converted.type = dragTypeOf(converted.buttonNumber);
        }
        break;
    default:
        return std::nullopt;
    }
    converted.modifierFlags = modifierFlags();
    placeInView(converted, event.position(), view);
    return converted;
}

InputEvent InputEventAdapter::wheelEvent(const QWheelEvent& event, const QWidget& view) {
    // Qt counts the wheel in eighths of a degree, 120 to a classic wheel's notch; touchpads and
    // fine wheels send parts of one. Kept in those units, the sum is exact.
    constexpr int angleOfOneNotch = 120;
    const int angle = wheelAngleRest_ + event.angleDelta().y();
    // For example, deltas of 60 then 60 give 0 notches with 60 left over, then 1 notch with 0 left
    // over. The remainder keeps the sign of the angle, so -90 followed by +30 leaves -60 and sends
    // no notch.
    const int wholeNotches = angle / angleOfOneNotch;  // toward zero, either way
    wheelAngleRest_ = angle % angleOfOneNotch;

    InputEvent converted;
    converted.type = Type::scrollWheel;
    converted.deltaY = static_cast<float>(wholeNotches);
    converted.modifierFlags = modifierFlags();
    placeInView(converted, event.position(), view);
    return converted;
}

void InputEventAdapter::focusIn() {
    if (keyboard_ == nullptr) return;
    const std::optional<KeyboardLayout::ServerState> state = keyboard_->serverState();
    if (!state) return;
    // The held keys are replaced rather than merged, so keys released while focus was elsewhere no
    // longer count as down.
    keysDown_ = std::set<std::uint32_t>(state->keysDown.begin(), state->keysDown.end());
    heldModifierKeys_.clear();
    for (const std::uint32_t keyCode : state->keysDown) {
        const std::uint8_t macKeyCode = keyboard_->macKeyCode(keyCode);
        // Caps Lock has no mask here and is not added to the held keys; its lock state comes from
        // capsLocked below.
        if (maskOfModifierKey(macKeyCode) != 0) heldModifierKeys_.insert(macKeyCode);
    }
    capsLocked_ = state->capsLocked;
}

}  // namespace platform
