#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace teleskiff {

// The RFB client messages of local input, each as the one buffer the write queue carries.
class ClientMessage {
public:
    // KeyEvent: type 4, down flag, two bytes of padding, the keysym.
    static std::vector<std::uint8_t> keyEvent(bool down, std::uint32_t keysym);
    // PointerEvent: type 5, button mask, x, y.
    static std::vector<std::uint8_t> pointerEvent(std::uint8_t buttonMask, std::uint16_t x, std::uint16_t y);
    // ClientCutText: type 6, three bytes of padding, the length, the ISO Latin-1 text.
    static std::vector<std::uint8_t> clientCutText(std::string_view latin1Text);
};

}  // namespace teleskiff
