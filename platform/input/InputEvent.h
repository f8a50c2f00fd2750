#pragma once

#include <cstdint>
#include <string>

namespace platform {

// One keyboard, mouse or wheel event of a view, in the numbering the input managers were written
// for: Mac event types, Mac modifier bits and Mac key codes. InputEventAdapter makes them.
struct InputEvent {
    enum class Type : std::uint8_t {
        leftMouseDown = 1,
        leftMouseUp = 2,
        rightMouseDown = 3,
        rightMouseUp = 4,
        mouseMoved = 5,
        leftMouseDragged = 6,
        rightMouseDragged = 7,
        keyDown = 10,
        keyUp = 11,
        flagsChanged = 12,
        scrollWheel = 22,
        otherMouseDown = 25,
        otherMouseUp = 26,
        otherMouseDragged = 27,
    };

    // Modifier bits, set while the modifier is held (Caps Lock: while locked).
    static constexpr std::uint32_t capsLockMask = 0x10000;
    static constexpr std::uint32_t shiftMask = 0x20000;
    static constexpr std::uint32_t controlMask = 0x40000;
    static constexpr std::uint32_t optionMask = 0x80000;   // Alt and AltGr
    static constexpr std::uint32_t commandMask = 0x100000;  // Super
    static constexpr std::uint32_t numericPadMask = 0x200000;  // with keypad and arrow keys
    static constexpr std::uint32_t helpMask = 0x400000;
    static constexpr std::uint32_t functionMask = 0x800000;  // no Linux keyboard or mouse sets it

    Type type = Type::mouseMoved;
    // In the view, origin at its bottom left, in device pixels.
    float locationX = 0;
    float locationY = 0;
    std::uint32_t modifierFlags = 0;
    // Mouse events: 0 left, 1 right, 2 middle, 3 and up the further buttons.
    int buttonNumber = 0;
    // Wheel: whole notches, positive away from the user.
    float deltaY = 0;
    // Key and flags-changed events: where the key sits (MacKeyCodeTable); 0xFF when unknown.
    std::uint16_t keyCode = 0;
    // Key events: what the key typed, and what it types with no modifier but Shift.
    std::u16string characters;
    std::u16string charactersIgnoringModifiers;
    // A key-down made by holding the key.
    bool isARepeat = false;
};

}  // namespace platform
