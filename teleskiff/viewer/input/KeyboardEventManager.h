#pragma once

#include "MouseEventManager.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace teleskiff {

// Adds KeyEvent messages to the mouse manager and keeps the modifiers held on the server in step
// with the local ones: every key and flags-changed event is compared with the modifier record, and
// each bit that changed presses or releases its key (forced, never refused). The subclasses map
// key codes to keysyms. The record shares the mouse manager's lock.
//
// Super is the key of the window's own shortcuts, whose keys never reach the manager: its press
// is held back until a key or a button goes to the server with it, and a Super pressed and
// released with nothing in between never reaches the server. An invasive window has no
// shortcuts and sends Super at once.
class KeyboardEventManager : public MouseEventManager {
public:
    // No key.
    static constexpr std::uint32_t noKey = 0xffffff;
    // Above this many queued messages, a key that is not forced is refused with a beep.
    static constexpr std::uint32_t queueLengthRefusingKeys = 49;

    KeyboardEventManager(std::shared_ptr<SkiffScreen> screen, NetworkConnection& connection,
                         SkiffOpenGLContext& context, std::string mouseType);
    ~KeyboardEventManager() override;

    // Also releases the held modifiers and, for resetState, forgets them.
    void resetState() override;
    void saveState() override;
    // Presses again the modifiers saveState released.
    void restoreState() override;
    void flagsChanged(const platform::InputEvent& event) override;
    bool performKeyEquivalent(const platform::InputEvent&) override { return true; }
    void sendKeyWithNumber(std::uint32_t keysym, bool down, bool forSure) override;
    // Presses a held-back Super first for a button press or a wheel turn.
    void sendMouseEvent(const platform::InputEvent& event) override;

    // Whether Super is held back (the default) or, for an invasive window, sent at once.
    void setHoldsBackCommand(bool holdsBack);

    // The keysym for modifier bit `bit` (16 to 23) of the event's key.
    std::uint32_t modifierEvent(const platform::InputEvent& event, std::uint8_t bit);
    // The subclass's table; none here.
    virtual std::uint32_t keycharTokeysym(std::uint8_t keyCode);

    // The modifier bits of the last change handled (the low 16 bits always 0).
    std::uint32_t remotemodifiermask();

protected:
    // A key is about to go to the server: a Super held back for it is pressed now.
    void pressHeldBackCommand();
    // Whether this event's Super press waits for a key; a subclass may keep back a Super key
    // that has a local use of its own.
    virtual bool holdsBackCommandOf(const platform::InputEvent& event) const;

private:
    static constexpr int firstComparedBit = 16;
    static constexpr int lastComparedBit = 22;

    void forgetModifiers();

    std::uint32_t remotemodifiermask_ = 0;
    std::array<std::uint32_t, 32> remotemodifierpressed_{};  // the keysym pressed for each bit
    bool holdsBackCommand_ = true;
    std::uint32_t heldBackCommand_ = noKey;  // Super's keysym while it waits for a key
};

}  // namespace teleskiff
