/*
 * Keeps the server's modifier keys in step with local flags changes and sends KeyEvent messages
 * through the write queue. flagsChanged compares modifier bits 16 to 22 with remotemodifiermask_
 * and presses or releases the keysym that modifierEvent gives. It records which keysym went down
 * for each bit, so that the release matches the press. A Super press may wait in heldBackCommand_
 * until pressHeldBackCommand sends it ahead of a button or wheel event. All state sits under the
 * mouse manager's inputStateLock, which these methods take again while already holding it.
 */
#include "KeyboardEventManager.h"

#include "Beeper.h"
#include "ClientMessage.h"
#include "EngineLog.h"
#include "MTQueue.h"

namespace teleskiff {

namespace {

// Masks off the low 16 bits so that only modifier flags are compared.
constexpr std::uint32_t highBits = 0xffff0000;
constexpr std::uint8_t commandBit = 20;
constexpr std::uint8_t numericPadBit = 21;
constexpr std::uint8_t functionBit = 23;

bool hasBit(std::uint32_t mask, int bit) { return (mask >> bit) & 1; }

}  // namespace

KeyboardEventManager::KeyboardEventManager(std::shared_ptr<SkiffScreen> screen, NetworkConnection& connection,
                                           SkiffOpenGLContext& context, std::string mouseType)
    : MouseEventManager(std::move(screen), connection, context, std::move(mouseType)) {
    // The record is cleared first, so the saveState inside resetState releases nothing on a fresh
    // manager.
    forgetModifiers();
    resetState();
}

// The notifications stop before this manager's records go.
KeyboardEventManager::~KeyboardEventManager() { stopObserving(); }

void KeyboardEventManager::forgetModifiers() {
    remotemodifiermask_ = 0;
    remotemodifierpressed_.fill(noKey);
    heldBackCommand_ = noKey;
}

void KeyboardEventManager::setHoldsBackCommand(bool holdsBack) {
    const std::lock_guard guard(inputStateLock());
    holdsBackCommand_ = holdsBack;
}

bool KeyboardEventManager::holdsBackCommandOf(const platform::InputEvent&) const { return holdsBackCommand_; }

void KeyboardEventManager::pressHeldBackCommand() {
    const std::lock_guard guard(inputStateLock());
    if (heldBackCommand_ == noKey) return;
    // Super is sent only if the mask still shows it down. In either case the wait ends.
    if (hasBit(remotemodifiermask_, commandBit)) {
        remotemodifierpressed_[commandBit] = heldBackCommand_;
        sendKeyWithNumber(heldBackCommand_, true, true);
    }
    heldBackCommand_ = noKey;
}

void KeyboardEventManager::sendMouseEvent(const platform::InputEvent& event) {
    using Type = platform::InputEvent::Type;
    const std::lock_guard guard(inputStateLock());
    switch (event.type) {
    case Type::leftMouseDown:
    case Type::rightMouseDown:
    case Type::otherMouseDown:
    case Type::scrollWheel:
        // Button presses and wheel turns carry a waiting Super to the server first. Moves and
        // releases do not.
        pressHeldBackCommand();
        break;
    default:
        break;
    }
    MouseEventManager::sendMouseEvent(event);
}

std::uint32_t KeyboardEventManager::remotemodifiermask() {
    const std::lock_guard guard(inputStateLock());
    return remotemodifiermask_;
}

void KeyboardEventManager::sendKeyWithNumber(std::uint32_t keysym, bool down, bool forSure) {
    const std::lock_guard guard(inputStateLock());
    // A key that is not forced is refused with a beep once more than 49 messages wait, for example
    // with 50 queued. The modifier paths here always force.
    if (!forSure && writeQueue().count() > queueLengthRefusingKeys) {
        beeper().beep();
        ENGINE_LOG("Can't send character due to keyquey is full");
        return;
    }
    writeQueue().push(ClientMessage::keyEvent(down, keysym));
}

std::uint32_t KeyboardEventManager::keycharTokeysym(std::uint8_t) { return noKey; }

std::uint32_t KeyboardEventManager::modifierEvent(const platform::InputEvent& event, std::uint8_t bit) {
    // Bits 16 to 20 map the event's key code through the subclass table, and bits 21 to 23 have no
    // key.
    if (bit >= firstComparedBit && bit < numericPadBit) return keycharTokeysym(event.keyCode % 256);
    if (bit >= numericPadBit && bit <= functionBit) return noKey;
    platform::logMessage("Unkown modifier flag: %d", bit);
    return noKey;
}

// The key code tells left from right: the keysym comes from the event's own key, and a release
// sends whatever was pressed for that bit.
void KeyboardEventManager::flagsChanged(const platform::InputEvent& event) {
    const std::lock_guard guard(inputStateLock());
    MouseEventManager::flagsChanged(event);
    if (event.keyCode == 0) return;  // the A key's code: such an event changes nothing
    const std::uint32_t changed = event.modifierFlags & highBits;
    // There is nothing to do when the masked flags equal what the server already holds.
    if (changed == remotemodifiermask_) return;
    for (int bit = firstComparedBit; bit <= lastComparedBit; ++bit) {
        if (hasBit(changed, bit) == hasBit(remotemodifiermask_, bit)) continue;
        const std::uint32_t keysym = modifierEvent(event, static_cast<std::uint8_t>(bit));
        if (keysym == noKey) continue;
        // A held-back Super going down is only remembered, yet the mask below still records it as
        // down.
        if (hasBit(changed, bit) && bit == commandBit && holdsBackCommandOf(event)) {
            heldBackCommand_ = keysym;
        } else if (hasBit(changed, bit)) {
            remotemodifierpressed_[bit] = keysym;
            sendKeyWithNumber(keysym, true, true);
        } else {
            // Releases only what was actually pressed, so a Super that was held back and never
            // sent produces no release.
            if (remotemodifierpressed_[bit] != noKey) sendKeyWithNumber(remotemodifierpressed_[bit], false, true);
            remotemodifierpressed_[bit] = noKey;
            if (bit == commandBit) heldBackCommand_ = noKey;
        }
    }
    remotemodifiermask_ = changed;  // whatever was sent
}

void KeyboardEventManager::saveState() {
    const std::lock_guard guard(inputStateLock());
    MouseEventManager::saveState();
    // Releases on the server each modifier recorded as down, and keeps the record so that
    // restoreState can press it again.
    for (int bit = firstComparedBit; bit <= lastComparedBit; ++bit) {
        if (hasBit(remotemodifiermask_, bit) && remotemodifierpressed_[bit] != noKey)
            sendKeyWithNumber(remotemodifierpressed_[bit], false, true);
    }
}

void KeyboardEventManager::restoreState() {
    const std::lock_guard guard(inputStateLock());
    MouseEventManager::restoreState();
    for (int bit = firstComparedBit; bit <= lastComparedBit; ++bit) {
        if (hasBit(remotemodifiermask_, bit) && remotemodifierpressed_[bit] != noKey)
            sendKeyWithNumber(remotemodifierpressed_[bit], true, true);
    }
}

void KeyboardEventManager::resetState() {
    const std::lock_guard guard(inputStateLock());
    MouseEventManager::resetState();
    // Releases the held modifiers on the server before forgetting them, so none stays stuck there.
    saveState();
    forgetModifiers();
}

}  // namespace teleskiff
