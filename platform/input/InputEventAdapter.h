#pragma once

#include "InputEvent.h"

#include <cstdint>
#include <optional>
#include <set>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QWidget;

namespace platform {

class KeyboardLayout;

// Turns the key, mouse and wheel events of one view into InputEvents. Keys become Mac key codes
// by their position. Modifier bits come from the modifier keys this adapter has seen go down and
// up (read again from the server when the view gets the focus), never from X's modifier masks,
// where AltGr is not Mod1 and Super may be anything. A press of a key that is already down is a
// repeat (the application's keyboard asks the server to send no release between repeats). The
// wheel adds up fractions of a notch. Main thread only.
class InputEventAdapter {
public:
    // `keyboard` null: every key is unknown and has no characters ignoring modifiers.
    explicit InputEventAdapter(KeyboardLayout* keyboard);

    // Nothing for events that have no counterpart: the release of a repeating key (when Qt still
    // reports one), the release of Caps Lock, and a repeat of a modifier key.
    std::optional<InputEvent> keyEvent(const QKeyEvent& event);
    // Nothing for Qt's mouse events that are neither a press, a release nor a move.
    std::optional<InputEvent> mouseEvent(const QMouseEvent& event, const QWidget& view);
    InputEvent wheelEvent(const QWheelEvent& event, const QWidget& view);

    // The view got the keyboard focus: keys and modifiers may have gone down or up while it had
    // none.
    void focusIn();

    std::uint32_t modifierFlags() const;

private:
    void pressOrReleaseModifier(std::uint8_t macKeyCode, bool press);
    std::u16string charactersIgnoringModifiers(const QKeyEvent& event);

    KeyboardLayout* keyboard_;
    std::set<std::uint8_t> heldModifierKeys_;  // Mac key codes
    std::set<std::uint32_t> keysDown_;  // X key codes
    bool capsLocked_ = false;
    int wheelAngleRest_ = 0;  // less than one notch, either way
};

}  // namespace platform
