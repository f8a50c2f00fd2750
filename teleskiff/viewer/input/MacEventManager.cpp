/*
 * Turns a Mac key code into an X keysym: keys that type no character come from KeysymTable's Mac
 * column, the others from its US character table, with Shift taken from the modifiers recorded as
 * held on the server. keyDown passes the event to flagsChanged first, under the input lock, so the
 * lookup sees that event's modifiers; key-ups only update modifiers.
 */
#include "MacEventManager.h"

#include "EngineLog.h"
#include "KeysymTable.h"

namespace teleskiff {

using platform::InputEvent;

// Shift counts unless Control or Command goes with it; Caps Lock and Option never do.
std::uint32_t MacEventManager::keycharTokeysym(std::uint8_t keyCode) {
    const std::uint32_t held = remotemodifiermask();
    const bool shifted =
        (held & InputEvent::shiftMask) != 0 && (held & (InputEvent::controlMask | InputEvent::commandMask)) == 0;
    if (const auto special = KeysymTable::specialKey(keyCode, KeysymTable::Server::mac)) return *special;
    if (const auto character = KeysymTable::characterKey(keyCode, shifted)) return *character;
    platform::logMessage("MacEventManager - unknown key: %x", keyCode);
    return noKey;
}

void MacEventManager::keyDown(const InputEvent& event) {
    const std::lock_guard guard(inputStateLock());
    flagsChanged(event);
    // Only the low byte of the key code indexes the tables.
    const std::uint32_t keysym = keycharTokeysym(event.keyCode % 256);
    // An unmapped key sends nothing, not even a held-back Command.
    if (keysym == noKey) return;
    pressHeldBackCommand();
    sendKeyWithNumber(keysym, true, false);
    sendKeyWithNumber(keysym, false, false);
}

void MacEventManager::keyUp(const InputEvent& event) { flagsChanged(event); }

void MacEventManager::paste() { ENGINE_LOG("Pasting to Mac server not supported right now"); }

}  // namespace teleskiff
