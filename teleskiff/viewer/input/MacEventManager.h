#pragma once

#include "KeyboardEventManager.h"

namespace teleskiff {

// Keys for a server handled as a Mac: fixed tables of a US keyboard, Shift applied here. Each
// key-down, repeats included, presses and releases its keysym at once, so no key stays down on
// the server; pasting is not offered.
class MacEventManager : public KeyboardEventManager {
public:
    using KeyboardEventManager::KeyboardEventManager;

    void keyDown(const platform::InputEvent& event) override;
    void keyUp(const platform::InputEvent& event) override;
    std::uint32_t keycharTokeysym(std::uint8_t keyCode) override;
    void paste() override;
};

}  // namespace teleskiff
