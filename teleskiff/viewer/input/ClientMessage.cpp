/*
 * Builds the RFB KeyEvent, PointerEvent and ClientCutText messages as byte vectors. Each writes
 * its type byte and padding literally and each multi-byte field through appendBigEndian.
 */
#include "ClientMessage.h"

namespace teleskiff {

namespace {

constexpr std::uint8_t keyEventType = 4;
constexpr std::uint8_t pointerEventType = 5;
constexpr std::uint8_t clientCutTextType = 6;

// Multi-byte fields travel most significant byte first.
void appendBigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
    // Shifts from the top byte down. For example, size 2 and 0x1234 push 0x12 then 0x34. Bits
    // above `size` bytes are dropped.
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

std::vector<std::uint8_t> ClientMessage::keyEvent(bool down, std::uint32_t keysym) {
    std::vector<std::uint8_t> message{keyEventType, static_cast<std::uint8_t>(down ? 1 : 0), 0, 0};
    appendBigEndian(message, keysym, 4);
    return message;
}

std::vector<std::uint8_t> ClientMessage::pointerEvent(std::uint8_t buttonMask, std::uint16_t x, std::uint16_t y) {
    std::vector<std::uint8_t> message{pointerEventType, buttonMask};
    appendBigEndian(message, x, 2);
    appendBigEndian(message, y, 2);
    return message;
}

std::vector<std::uint8_t> ClientMessage::clientCutText(std::string_view latin1Text) {
    std::vector<std::uint8_t> message{clientCutTextType, 0, 0, 0};
    // The length counts the bytes of the view, which the caller passes already in Latin-1.
    appendBigEndian(message, static_cast<std::uint32_t>(latin1Text.size()), 4);
    message.insert(message.end(), latin1Text.begin(), latin1Text.end());
    return message;
}

}  // namespace teleskiff
