#pragma once

#include <cstdint>
#include <optional>

namespace teleskiff {

// The X keysyms of keys by their Mac key codes: the keys that type no character (both managers;
// four modifiers differ between servers handled as Macs and as PCs), and the character keys of a
// US keyboard with and without Shift (servers handled as Macs only).
class KeysymTable {
public:
    enum class Server { mac, pc };

    static std::optional<std::uint32_t> specialKey(std::uint8_t macKeyCode, Server server);
    static std::optional<std::uint32_t> characterKey(std::uint8_t macKeyCode, bool shifted);
};

}  // namespace teleskiff
