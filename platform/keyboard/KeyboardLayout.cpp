/*
 * Tracks the X server's XKB keymap for the core keyboard over an xcb connection and answers
 * questions about keys from it. The constructor sets up the XKB extension and records the core
 * keyboard's id and the extension's event code. noteEvent marks the keymap stale when an XKB
 * keyboard or map change arrives, and keymap(), which every query calls first, rereads it lazily.
 * Each read also rebuilds a table from X key code to Mac key code and a scratch state for level
 * lookups, both discarded with the keymap. Server-side state, such as the current group and the
 * pressed keys, is fetched fresh on each request.
 */
#include "KeyboardLayout.h"

#include "MacKeyCodeTable.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace platform {

namespace {

// The XKB extension's own event kinds, in the second byte of each of its events.
constexpr std::uint8_t xkbNewKeyboardNotify = 0;
// Together with the kind above, these are the XKB events that make the keymap stale; other XKB
// events are ignored.
constexpr std::uint8_t xkbMapNotify = 1;

// xcb replies are allocated with malloc and must be freed by the caller, hence std::free as the
// deleter.
template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

std::uint8_t firstEventOfXkb(xcb_connection_t* connection) {
    constexpr char name[] = "XKEYBOARD";
    const xcb_query_extension_cookie_t cookie = xcb_query_extension(connection, std::strlen(name), name);
    const ReplyPointer<xcb_query_extension_reply_t> reply(xcb_query_extension_reply(connection, cookie, nullptr),
                                                          &std::free);
    // 0 stands for no XKB, and noteEvent then ignores every event.
    return reply && reply->present ? reply->first_event : 0;
}

}  // namespace

KeyboardLayout::KeyboardLayout(xcb_connection_t* connection) : connection_(connection) {
    if (connection_ == nullptr) return;
    const int usable = xkb_x11_setup_xkb_extension(connection_, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                                   XKB_X11_MIN_MINOR_XKB_VERSION,
                                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                                                   nullptr, nullptr);
    // Without a usable extension, context_ stays null and deviceId_ stays -1, so every keymap read
    // yields nothing.
    if (!usable) return;
    deviceId_ = xkb_x11_get_core_keyboard_device_id(connection_);
    firstXkbEvent_ = firstEventOfXkb(connection_);
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
}

KeyboardLayout::~KeyboardLayout() {
    forgetKeymap();
    if (context_ != nullptr) xkb_context_unref(context_);
}

void KeyboardLayout::noteEvent(const void* xcbEvent) {
    if (firstXkbEvent_ == 0) return;
    const auto* bytes = static_cast<const std::uint8_t*>(xcbEvent);
    const std::uint8_t eventType = bytes[0] & 0x7f;  // the top bit marks events sent by clients
    // All XKB events share the extension's one event code and carry their own kind in the second
    // byte.
    if (eventType != firstXkbEvent_) return;
    const std::uint8_t xkbType = bytes[1];
    // Only marks the map; the costly read waits for the next question.
    if (xkbType == xkbNewKeyboardNotify || xkbType == xkbMapNotify) keymapIsStale_ = true;
}

xkb_keymap* KeyboardLayout::keymap() {
    if (keymapIsStale_) {
        // Cleared before reading, so a read that fails is not retried until another change event
        // arrives.
        keymapIsStale_ = false;
        readKeymap();
    }
    return keymap_;
}

void KeyboardLayout::readKeymap() {
    forgetKeymap();
    if (context_ == nullptr || deviceId_ < 0) return;
    keymap_ = xkb_x11_keymap_new_from_device(context_, connection_, deviceId_, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap_ == nullptr) return;
    // Made with each keymap, because a state belongs to the keymap it was made from.
    scratchState_ = xkb_state_new(keymap_);
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap_);
    // Sized to the maximum key code plus one so it is indexed by X key code directly; codes below
    // the minimum stay unknown. On a keymap whose AC01 is key 38, entry 38 becomes 0.
    macKeyCodes_.assign(last + 1, MacKeyCodeTable::unknownKeyCode);
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap_); key <= last; ++key) {
        if (const char* name = xkb_keymap_key_get_name(keymap_, key)) macKeyCodes_[key] = MacKeyCodeTable::macKeyCode(name);
    }
}

void KeyboardLayout::forgetKeymap() {
    if (scratchState_ != nullptr) xkb_state_unref(scratchState_);
    if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
    scratchState_ = nullptr;
    keymap_ = nullptr;
    macKeyCodes_.clear();
}

std::uint8_t KeyboardLayout::macKeyCode(std::uint32_t keyCode) {
    // Called for its effect: it refreshes macKeyCodes_ when a change is pending.
    keymap();
    return keyCode < macKeyCodes_.size() ? macKeyCodes_[keyCode] : MacKeyCodeTable::unknownKeyCode;
}

std::optional<std::uint32_t> KeyboardLayout::keyCode(std::uint8_t macKeyCode) {
    const std::optional<std::string_view> name = MacKeyCodeTable::keyName(macKeyCode);
    if (!name || keymap() == nullptr) return std::nullopt;
    // Copied into a std::string because the table hands out a string_view and xkbcommon needs a
    // terminated string.
    const xkb_keycode_t key = xkb_keymap_key_by_name(keymap_, std::string(*name).c_str());
    if (key == XKB_KEYCODE_INVALID) return std::nullopt;
    return key;
}

char32_t KeyboardLayout::characterWithShiftAlone(std::uint32_t keyCode, std::uint32_t group, bool shift) {
    if (keymap() == nullptr) return 0;
    const xkb_mod_index_t shiftIndex = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_SHIFT);
    const xkb_mod_mask_t held = shift && shiftIndex != XKB_MOD_INVALID ? xkb_mod_mask_t{1} << shiftIndex : 0;
    // The shared scratch state is overwritten on every call, so no earlier lookup affects this
    // one.
    xkb_state_update_mask(scratchState_, held, 0, 0, 0, 0, group);
    return xkb_state_key_get_utf32(scratchState_, keyCode);
}

std::uint32_t KeyboardLayout::currentGroup() {
    if (keymap() == nullptr) return 0;
    // A state read from the device reflects the server's base, latched and locked groups, which
    // EFFECTIVE combines into one.
    xkb_state* state = xkb_x11_state_new_from_device(keymap_, connection_, deviceId_);
    if (state == nullptr) return 0;
    const xkb_layout_index_t group = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
    xkb_state_unref(state);
    return group;
}

std::optional<KeyboardLayout::ServerState> KeyboardLayout::serverState() {
    if (keymap() == nullptr) return std::nullopt;
    xkb_state* state = xkb_x11_state_new_from_device(keymap_, connection_, deviceId_);
    if (state == nullptr) return std::nullopt;
    ServerState answer;
    answer.capsLocked = xkb_state_mod_name_is_active(state, XKB_MOD_NAME_CAPS, XKB_STATE_MODS_LOCKED) > 0;
    answer.group = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
    xkb_state_unref(state);

    const ReplyPointer<xcb_query_keymap_reply_t> keys(
        xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr), &std::free);
    if (!keys) return std::nullopt;
    // The reply holds one bit per key code, 32 bytes for 256 keys; key 38, for example, is bit 6
    // of byte 4.
    for (std::uint32_t key = 0; key < 8 * sizeof keys->keys; ++key) {
        if (keys->keys[key / 8] & (1u << (key % 8))) answer.keysDown.push_back(key);
    }
    return answer;
}

}  // namespace platform
