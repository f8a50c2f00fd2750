/*
 * Injects key, button and pointer events through XTest on its own X connection and looks up key
 * codes by XKB key name or by keysym. Each single press, release or move is followed by XSync, so
 * the server has handled it before the call returns; tapKey, chord and clickButton are built from
 * those single calls.
 */
#include "XTestInput.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstring>
#include <stdexcept>

namespace platform {

XTestInput::XTestInput() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) throw std::runtime_error("no X display for XTest input");
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display_);
        throw std::runtime_error("the X server has no XTest extension");
    }
}

XTestInput::~XTestInput() { XCloseDisplay(display_); }

// Waits until the server has handled each request sent so far; the view still sees the events only
// once its event loop runs.
void XTestInput::settle() { XSync(display_, False); }

void XTestInput::pressKey(std::uint32_t keyCode) {
    XTestFakeKeyEvent(display_, keyCode, True, CurrentTime);
    settle();
}

void XTestInput::releaseKey(std::uint32_t keyCode) {
    XTestFakeKeyEvent(display_, keyCode, False, CurrentTime);
    settle();
}

void XTestInput::tapKey(std::uint32_t keyCode) {
    pressKey(keyCode);
    releaseKey(keyCode);
}

void XTestInput::chord(const std::vector<std::uint32_t>& keyCodes) {
    for (const std::uint32_t key : keyCodes) pressKey(key);
    // Releases in reverse, so keys a then b go down as a, b and come up as b, a.
    for (auto key = keyCodes.rbegin(); key != keyCodes.rend(); ++key) releaseKey(*key);
}

void XTestInput::pressButton(unsigned button) {
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    settle();
}

void XTestInput::releaseButton(unsigned button) {
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    settle();
}

void XTestInput::clickButton(unsigned button) {
    pressButton(button);
    releaseButton(button);
}

void XTestInput::movePointer(int x, int y) {
    // Screen -1 is the pointer's current screen; x and y are coordinates on that screen's root.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    settle();
}

std::uint32_t XTestInput::keyCodeOf(const std::string& xkbKeyName) {
    // The map is read again on each call, so a change made by setxkbmap is seen.
    XkbDescPtr keyboard = XkbGetMap(display_, 0, XkbUseCoreKbd);
    if (keyboard == nullptr) throw std::runtime_error("no XKB keymap");
    std::uint32_t found = 0;
    if (XkbGetNames(display_, XkbKeyNamesMask | XkbKeyAliasesMask, keyboard) == Success) {
        for (int key = keyboard->min_key_code; key <= keyboard->max_key_code && found == 0; ++key) {
            // Key names are fixed-length and need not end in a null, hence the bounded compare;
            // the loop stops at the first match.
            if (std::strncmp(keyboard->names->keys[key].name, xkbKeyName.c_str(), XkbKeyNameLength) == 0)
                found = static_cast<std::uint32_t>(key);
        }
    }
    // Freed whether or not the names were read; a found code of 0 means no key had the name, as X
    // key codes start at 8.
    XkbFreeKeyboard(keyboard, 0, True);
    if (found == 0) throw std::runtime_error("no key named " + xkbKeyName);
    return found;
}

std::uint32_t XTestInput::keyCodeOfKeysym(const std::string& keysymName) {
    const KeySym keysym = XStringToKeysym(keysymName.c_str());
    if (keysym == NoSymbol) throw std::runtime_error("no keysym named " + keysymName);
    const KeyCode found = XKeysymToKeycode(display_, keysym);
    // 0 means no key gives the keysym; the second check also rejects a key that gives it only at
    // another level, such as with Shift.
    if (found == 0 || XkbKeycodeToKeysym(display_, found, 0, 0) != keysym)
        throw std::runtime_error("no unshifted key gives " + keysymName);
    return found;
}

}  // namespace platform
