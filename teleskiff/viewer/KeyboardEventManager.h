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

    // The keysym for modifier bit `bit` (16 to 23) of the event's key.
    std::uint32_t modifierEvent(const platform::InputEvent& event, std::uint8_t bit);
    // The subclass's table; none here.
    virtual std::uint32_t keycharTokeysym(std::uint8_t keyCode);

    // The modifier bits of the last change handled (the low 16 bits always 0).
    std::uint32_t remotemodifiermask();

private:
    static constexpr int firstComparedBit = 16;
    static constexpr int lastComparedBit = 22;

    void forgetModifiers();

    std::uint32_t remotemodifiermask_ = 0;
    std::array<std::uint32_t, 32> remotemodifierpressed_{};  // the keysym pressed for each bit
};

}  // namespace teleskiff
