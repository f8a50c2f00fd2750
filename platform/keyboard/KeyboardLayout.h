#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct xcb_connection_t;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace platform {

// The keyboard of an X display as XKB describes it: the keymap the server holds now, read again
// after the server announces a change, and what the program needs of it: where a key sits (its
// Mac key code), which key sits at a Mac key code, the character a key gives with Shift alone, and
// the keys and locks the server sees down. Main thread only.
class KeyboardLayout {
public:
    // What the server reports of the keyboard at one moment.
    struct ServerState {
        std::vector<std::uint32_t> keysDown;  // X key codes
        bool capsLocked = false;
        std::uint32_t group = 0;  // the layout group in effect
    };

    // On a connection that the caller keeps open for this object's life and whose events it hands
    // to noteEvent. Null, or a server without XKB: no keymap, every key unknown.
    explicit KeyboardLayout(xcb_connection_t* connection);
    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // One event from the connection, whatever it is. A new keyboard or a changed map makes the
    // next question read the keymap again; the server sends those ahead of any key event that
    // follows the change, so no key is looked up in a stale map.
    void noteEvent(const void* xcbEvent);

    // The keymap now, read first when it is due; null when the server gives none. Valid until the
    // next call of any member.
    xkb_keymap* keymap();

    // The Mac key code of the key with X key code `keyCode`; MacKeyCodeTable::unknownKeyCode for a
    // key the table does not know, and for every key while there is no keymap.
    std::uint8_t macKeyCode(std::uint32_t keyCode);
    // The X key code of the key at Mac key code `macKeyCode` in the current keymap.
    std::optional<std::uint32_t> keyCode(std::uint8_t macKeyCode);

    // The character (a Unicode code point) the key gives in layout group `group` with Shift held or
    // not and no other modifier, lock or compose step; 0 when it gives none (a dead key, a key
    // without a symbol there).
    char32_t characterWithShiftAlone(std::uint32_t keyCode, std::uint32_t group, bool shift);

    // Asks the server; nothing without a keymap or when the server does not answer.
    std::optional<ServerState> serverState();
    // The layout group in effect on the server now; 0 when it does not say.
    std::uint32_t currentGroup();

private:
    void readKeymap();
    void forgetKeymap();

    xcb_connection_t* connection_ = nullptr;
    std::int32_t deviceId_ = -1;  // the core keyboard; -1 without XKB
    std::uint8_t firstXkbEvent_ = 0;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* scratchState_ = nullptr;  // for looking keys up at a chosen level
    bool keymapIsStale_ = true;
    std::vector<std::uint8_t> macKeyCodes_;  // by X key code
};

}  // namespace platform
