#include "PCEventManager.h"

#include "ApplicationKeyboard.h"
#include "EngineLog.h"
#include "KeysymTable.h"
#include "NotificationCenter.h"
#include "ViewerNotifications.h"

#include <chrono>
#include <thread>

namespace teleskiff {

namespace {

using platform::InputEvent;
using platform::KeyTranslator;

constexpr std::uint8_t rightCommandKey = 54;
constexpr std::uint32_t highBits = 0xffff0000;

// Control, Alt and Delete of the PC's three-finger salute.
constexpr std::uint32_t controlLeftKeysym = 0xffe3;
constexpr std::uint32_t altLeftKeysym = 0xffe9;
constexpr std::uint32_t deleteKeysym = 0xffff;
constexpr auto saluteHold = std::chrono::microseconds(200);

// An X keysym is the character's code point only within Latin-1; any other character has the
// keysym 0x01000000 plus its code point.
std::uint32_t keysymOf(char32_t character) {
    return character < 0x100 ? static_cast<std::uint32_t>(character) : 0x01000000u + character;
}

// The first character of the text, a surrogate pair joined into one.
std::optional<char32_t> firstCharacter(const std::u16string& text) {
    if (text.empty()) return std::nullopt;
    const char16_t lead = text[0];
    if (lead >= 0xd800 && lead <= 0xdbff && text.size() > 1 && text[1] >= 0xdc00 && text[1] <= 0xdfff)
        return 0x10000 + ((char32_t{lead} - 0xd800) << 10) + (char32_t{text[1]} - 0xdc00);
    return lead;
}

std::uint32_t translatorModifiers(std::uint32_t held) {
    std::uint32_t modifiers = 0;
    if (held & InputEvent::commandMask) modifiers |= KeyTranslator::commandKey;
    if (held & InputEvent::shiftMask) modifiers |= KeyTranslator::shiftKey;
    if (held & InputEvent::capsLockMask) modifiers |= KeyTranslator::capsLockKey;
    if (held & InputEvent::optionMask) modifiers |= KeyTranslator::optionKey;
    if (held & InputEvent::controlMask) modifiers |= KeyTranslator::controlKey;
    return modifiers;
}

}  // namespace

PCEventManager::PCEventManager(std::shared_ptr<SkiffScreen> screen, NetworkConnection& connection,
                               SkiffOpenGLContext& context, std::string mouseType)
    : KeyboardEventManager(std::move(screen), connection, context, std::move(mouseType)),
      translator_(platform::ApplicationKeyboard::layout()) {}

bool PCEventManager::localKeyInterpretation() {
    const std::lock_guard guard(inputStateLock());
    return localkeyinterpretation_;
}

// A pending dead key does not survive a modifier other than Shift and Option.
std::uint32_t PCEventManager::keycharTokeysym(std::uint8_t keyCode) {
    if ((remotemodifiermask() & highBits & ~(InputEvent::shiftMask | InputEvent::optionMask)) != 0) deadkeystate_ = 0;
    return KeysymTable::specialKey(keyCode, KeysymTable::Server::pc).value_or(noKey);
}

void PCEventManager::flagsChanged(const InputEvent& event) {
    std::optional<std::string> overlay;
    {
        const std::lock_guard guard(inputStateLock());
        KeyboardEventManager::flagsChanged(event);
        overlay = followRightCommand(event);
    }
    if (!overlay) return;
    platform::NotificationCenter::defaultCenter().post(
        QBXContextShowOverlayStringNotification, &openGLContext(),
        platform::plist::Dictionary{{QBXContextDidResizeNotificationString, *overlay}});
}

// The right Super key is the switch between the two interpretations: never pressed on the
// server for itself, whatever the window.
bool PCEventManager::holdsBackCommandOf(const InputEvent& event) const {
    return event.keyCode == rightCommandKey || KeyboardEventManager::holdsBackCommandOf(event);
}

// The right Super key pressed and released alone, with no character key in between, toggles.
std::optional<std::string> PCEventManager::followRightCommand(const InputEvent& event) {
    if (event.keyCode != rightCommandKey) return std::nullopt;
    const std::uint32_t held = event.modifierFlags & highBits;
    if (held == 0) {
        std::optional<std::string> overlay;
        if (!keyhasbeenpressed_) {
            deadkeystate_ = 0;
            localkeyinterpretation_ = !localkeyinterpretation_;
            overlay = std::string("ALT now ") + (localkeyinterpretation_ ? "local" : "remote");
        }
        keyhasbeenpressed_ = true;
        return overlay;
    }
    keyhasbeenpressed_ = held != InputEvent::commandMask;
    return std::nullopt;
}

void PCEventManager::keyDown(const InputEvent& event) {
    const std::lock_guard guard(inputStateLock());
    flagsChanged(event);
    pressHeldBackCommand();
    const std::uint32_t keysym = keycharTokeysym(event.keyCode % 256);
    if (keysym != noKey) {
        pressAndRelease(keysym);
        return;
    }
    keyhasbeenpressed_ = true;
    sendCharacterKey(event);
}

void PCEventManager::keyUp(const InputEvent& event) { flagsChanged(event); }

// Shortcuts with Control or Command go as remote interpretation sends them, with the modifiers
// held on the server, in either interpretation: the local layout would turn Control+C into a
// control character and lose the shortcut.
void PCEventManager::sendCharacterKey(const InputEvent& event) {
    const bool shortcut = (remotemodifiermask() & (InputEvent::controlMask | InputEvent::commandMask)) != 0;
    if (!localkeyinterpretation_ || shortcut) {
        sendAsRemote(event);
    } else {
        sendAsLocal(event);
    }
}

void PCEventManager::sendAsRemote(const InputEvent& event) {
    if (const std::optional<char32_t> character = firstCharacter(event.charactersIgnoringModifiers))
        pressAndRelease(keysymOf(*character));
}

// A character the modifiers do not change goes as it is; anything else (a dead key waiting, a
// key that types nothing, Option's characters) through the layout, whose character is sent with
// the server's modifiers released around it.
void PCEventManager::sendAsLocal(const InputEvent& event) {
    const std::optional<char32_t> typed = firstCharacter(event.characters);
    const bool unchanged = typed && !event.charactersIgnoringModifiers.empty() &&
                           event.characters.front() == event.charactersIgnoringModifiers.front();
    if (deadkeystate_ == 0 && unchanged) {
        pressAndRelease(keysymOf(*typed));
        return;
    }
    const KeyTranslator::Result result =
        translator_.translate(static_cast<std::uint8_t>(event.keyCode % 256), translatorModifiers(remotemodifiermask()),
                              deadkeystate_);
    if (result.status == KeyTranslator::Status::noKeyboardLayout) {
        ENGINE_LOG("Could not find current keyboardlayout");
        deadkeystate_ = 0;
        return;
    }
    if (result.status != KeyTranslator::Status::translated) {
        deadkeystate_ = 0;
        return;
    }
    if (!result.character) return;  // a dead key: its state waits in deadkeystate_
    deadkeystate_ = 0;
    saveState();
    pressAndRelease(keysymOf(*result.character));
    restoreState();
}

void PCEventManager::pressAndRelease(std::uint32_t keysym) {
    sendKeyWithNumber(keysym, true, false);
    sendKeyWithNumber(keysym, false, false);
}

void PCEventManager::sendCtrlAltDelete() {
    const std::lock_guard guard(inputStateLock());
    sendKeyWithNumber(controlLeftKeysym, true, true);
    sendKeyWithNumber(altLeftKeysym, true, true);
    sendKeyWithNumber(deleteKeysym, true, true);
    std::this_thread::sleep_for(saluteHold);
    sendKeyWithNumber(deleteKeysym, false, true);
    sendKeyWithNumber(altLeftKeysym, false, true);
    sendKeyWithNumber(controlLeftKeysym, false, true);
}

}  // namespace teleskiff
