#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// Where each physical key sits, in the numbering of the Mac's virtual key codes, found through
// the key's XKB name (AC01 is the key right of Caps Lock, the A key of a US keyboard). Letters,
// digits and punctuation go by their US positions whatever the layout says they type.
class MacKeyCodeTable {
public:
    // A key the table does not know. Never 0, which is the A key.
    static constexpr std::uint8_t unknownKeyCode = 0xFF;

    // The Mac key code of the key named `xkbKeyName` ("AC01", "LFSH"), or unknownKeyCode.
    static std::uint8_t macKeyCode(std::string_view xkbKeyName);
    // The XKB name of the key with that Mac key code, if any.
    static std::optional<std::string_view> keyName(std::uint8_t macKeyCode);
};

}  // namespace platform
