#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

namespace platform {

// Real input on the test's X display ($DISPLAY) through the XTest extension, on a connection
// of its own: the server treats it as if it came from the keyboard and the mouse. Each call
// returns once the server has handled it.
class XTestInput {
public:
    XTestInput();
    ~XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    void pressKey(std::uint32_t keyCode);
    void releaseKey(std::uint32_t keyCode);
    void tapKey(std::uint32_t keyCode);
    // Presses the keys in order and releases them in the reverse order.
    void chord(const std::vector<std::uint32_t>& keyCodes);

    // X buttons: 1 left, 2 middle, 3 right, 4 and 5 the wheel, 8 and 9 back and forward.
    void pressButton(unsigned button);
    void releaseButton(unsigned button);
    void clickButton(unsigned button);
    // To a point of the screen.
    void movePointer(int x, int y);

    // The X key code of the key with that XKB name ("AC01", "COMP"), from the server's keymap.
    std::uint32_t keyCodeOf(const std::string& xkbKeyName);
    // The X key code of a key that gives the keysym of that name ("s", "Tab", "Return") without
    // a modifier held, from the server's keymap.
    std::uint32_t keyCodeOfKeysym(const std::string& keysymName);

private:
    void settle();

    _XDisplay* display_;
};

}  // namespace platform
