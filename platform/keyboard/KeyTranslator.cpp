/*
 * Turns a Mac key code and Mac modifier bits into the character that the X server's current keymap
 * types, using xkbcommon. Each call builds a throwaway xkb_state from the layout's keymap, the
 * mapped modifiers and the server's layout group. It reads the keysym and the character from that
 * state, then feeds the keysym to a compose state that lives as long as the translator. Compose
 * progress is shared across calls and handed to the caller as an opaque non-zero number. A call
 * continues the sequence only when it gets back the number last handed out; every other case
 * resets the compose state.
 */
#include "KeyTranslator.h"

#include "KeyboardLayout.h"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace platform {

namespace {

// The locale whose compose table applies, as the C library would pick it.
std::string localeForCompose() {
    // Follows the C library's precedence: the first of these that is set and not empty wins, so
    // LC_ALL=de_DE.UTF-8 beats LANG=en_US.UTF-8. With none set, the "C" locale applies.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}

xkb_mod_mask_t maskOf(xkb_keymap* keymap, const char* name) {
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
    // A keymap without that modifier contributes no bits, so the modifier is ignored; a modifier
    // at index 3 gives the mask 8.
    return index == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t{1} << index;
}

// The held modifiers as the keymap names them. Option is whatever modifier the keymap chooses
// the third level with (AltGr's); Command has no counterpart.
xkb_mod_mask_t xkbModifiers(xkb_keymap* keymap, std::uint32_t modifiers) {
    xkb_mod_mask_t mask = 0;
    if (modifiers & KeyTranslator::shiftKey) mask |= maskOf(keymap, XKB_MOD_NAME_SHIFT);
    if (modifiers & KeyTranslator::capsLockKey) mask |= maskOf(keymap, XKB_MOD_NAME_CAPS);
    if (modifiers & KeyTranslator::controlKey) mask |= maskOf(keymap, XKB_MOD_NAME_CTRL);
    // Keymaps that define the virtual LevelThree modifier get it; otherwise Mod5 is tried, and
    // with neither, Option changes nothing.
    if (modifiers & KeyTranslator::optionKey) {
        const xkb_mod_mask_t levelThree = maskOf(keymap, "LevelThree");
        mask |= levelThree != 0 ? levelThree : maskOf(keymap, "Mod5");
    }
    return mask;
}

// The first code point of UTF-8 text that xkbcommon wrote (so well formed); 0 for none.
char32_t firstCodePoint(std::string_view utf8) {
    if (utf8.empty()) return 0;
    const auto lead = static_cast<unsigned char>(utf8[0]);
    int continuation = 0;
    char32_t point = lead;
    // The lead byte gives the number of continuation bytes and its own payload bits. For example,
    // é arrives as C3 A9: the lead keeps 0x03, the loop appends A9's six low bits 0x29, and the
    // result is 0xE9.
    if (lead >= 0xf0) {
        continuation = 3;
        point = lead & 0x07;
    } else if (lead >= 0xe0) {
        continuation = 2;
        point = lead & 0x0f;
    } else if (lead >= 0xc0) {
        continuation = 1;
        point = lead & 0x1f;
    }
    // The size bound stops a sequence cut short, such as one truncated by the compose buffer, from
    // reading past the text.
    for (int index = 1; index <= continuation && index < static_cast<int>(utf8.size()); ++index)
        point = (point << 6) | (static_cast<unsigned char>(utf8[index]) & 0x3f);
    return point;
}

// xkbcommon reports "no character" as 0, which Result expresses as an empty optional.
std::optional<char32_t> characterOrNone(char32_t character) {
    if (character == 0) return std::nullopt;
    return character;
}

}  // namespace

KeyTranslator::KeyTranslator(KeyboardLayout* layout) : layout_(layout) {
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // Without a context no compose table is made, so compose_ stays null and translate returns
    // plain characters with no dead keys.
    if (context_ == nullptr) return;
    composeTable_ = xkb_compose_table_new_from_locale(context_, localeForCompose().c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (composeTable_ == nullptr)
        composeTable_ = xkb_compose_table_new_from_locale(context_, "C.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (composeTable_ != nullptr) compose_ = xkb_compose_state_new(composeTable_, XKB_COMPOSE_STATE_NO_FLAGS);
}

KeyTranslator::~KeyTranslator() {
    if (compose_ != nullptr) xkb_compose_state_unref(compose_);
    if (composeTable_ != nullptr) xkb_compose_table_unref(composeTable_);
    if (context_ != nullptr) xkb_context_unref(context_);
}

void KeyTranslator::forgetSequence() {
    if (compose_ != nullptr) xkb_compose_state_reset(compose_);
    waitingSequence_ = 0;
}

KeyTranslator::Result KeyTranslator::translate(std::uint8_t macKeyCode, std::uint32_t modifiers,
                                               std::uint32_t& deadKeyState) {
    // A state the caller dropped, or one this translator never handed out, waits for nothing.
    if (deadKeyState == 0 || deadKeyState != waitingSequence_) forgetSequence();
    // Cleared before any early return, so the caller ends with 0 unless the compose step below
    // leaves a sequence waiting.
    deadKeyState = 0;
    // keymap() rereads the server's keymap when a change was noted, so the lookup below uses the
    // map now in force.
    xkb_keymap* keymap = layout_ != nullptr ? layout_->keymap() : nullptr;
    if (keymap == nullptr) {
        forgetSequence();
        return {Status::noKeyboardLayout, std::nullopt};
    }
    const std::optional<std::uint32_t> key = layout_->keyCode(macKeyCode);
    if (!key) {
        forgetSequence();
        return {Status::failed, std::nullopt};
    }

    // A fresh state on each call makes the result depend only on the modifiers given and the
    // server's group, not on keys translated earlier.
    xkb_state* state = xkb_state_new(keymap);
    // Modifiers go in as depressed and the group as the locked layout, so Caps Lock acts here only
    // through its modifier bit.
    xkb_state_update_mask(state, xkbModifiers(keymap, modifiers), 0, 0, 0, 0, layout_->currentGroup());
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(state, *key);
    const char32_t typed = xkb_state_key_get_utf32(state, *key);  // Control's transformation included
    xkb_state_unref(state);
    if (compose_ == nullptr) return {Status::translated, characterOrNone(typed)};

    // The keysym, not the character, drives compose, so a dead key that types nothing still
    // advances the sequence.
    xkb_compose_state_feed(compose_, keysym);
    switch (xkb_compose_state_get_status(compose_)) {
    case XKB_COMPOSE_COMPOSING:
        // The counter wraps from its largest value to 0 and is then bumped again to 1.
        if (++lastSequence_ == 0) ++lastSequence_;  // never 0, which means none
        waitingSequence_ = lastSequence_;
        deadKeyState = waitingSequence_;
        return {Status::translated, std::nullopt};
    case XKB_COMPOSE_COMPOSED: {
        char composed[64] = {};  // a compose result is a few characters; a longer one is cut
        xkb_compose_state_get_utf8(compose_, composed, sizeof composed);
        forgetSequence();
        return {Status::translated, characterOrNone(firstCodePoint(composed))};
    }
    // A sequence that matched no entry, such as the quote dead key then Q on the intl variant:
    // that key yields no character, and the next key starts afresh.
    case XKB_COMPOSE_CANCELLED:
        forgetSequence();
        return {Status::failed, std::nullopt};
    // The key belongs to no sequence, so it types what the keymap gives.
    case XKB_COMPOSE_NOTHING:
    default:
        forgetSequence();
        return {Status::translated, characterOrNone(typed)};
    }
}

}  // namespace platform
