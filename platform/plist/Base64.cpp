/*
 * Converts between bytes and the standard base64 alphabet. encode emits padded text in 24-bit
 * groups. decode builds up 6-bit values through a lookup table, skips XML whitespace, and checks
 * the padding and group length at the end.
 */
#include "Base64.h"

#include <array>

namespace platform::plist {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotInAlphabet = -1;

// Built at compile time: every byte value maps to -1 except the 64 alphabet characters, which map
// to their index.
constexpr std::array<int, 256> makeDecodingTable() {
    std::array<int, 256> table{};
    for (int& entry : table) entry = kNotInAlphabet;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<int, 256> kDecodingTable = makeDecodingTable();

bool isXmlWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::string Base64::encode(const Data& bytes) {
    std::string text;
    // The exact output length: 4 bytes need (4+2)/3*4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
        text += kAlphabet[group & 63];
    }
    std::size_t remaining = bytes.size() - i;
    // One leftover byte fills two characters and two '='; for "M" (0x4D) the group 0x4D0000 gives
    // sextets 19 and 16, so "TQ==".
    if (remaining == 1) {
        std::uint32_t group = bytes[i] << 16;
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += "==";
    } else if (remaining == 2) {
        std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
        text += '=';
    }
    return text;
}

std::optional<Data> Base64::decode(std::string_view text) {
    Data bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int sextets = 0;
    int padding = 0;
    for (char c : text) {
        if (isXmlWhitespace(c)) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        int sextet = kDecodingTable[static_cast<unsigned char>(c)];
        // Any alphabet character after an '=' means padding in the middle.
        if (sextet == kNotInAlphabet || padding > 0) return std::nullopt;
        group = (group << 6) | static_cast<std::uint32_t>(sextet);
        if (++sextets == 4) {
            bytes.push_back(static_cast<std::uint8_t>(group >> 16));
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
            bytes.push_back(static_cast<std::uint8_t>(group));
            group = 0;
            sextets = 0;
        }
    }
    // A final group of one sextet carries no whole byte; padding must fill the group exactly
    // when it is present at all.
    if (sextets == 1) return std::nullopt;
    // Padding is accepted only when it completes a group of two or three sextets: "TQ==" and
    // unpadded "TQ" decode, while "TQ=" and "====" do not.
    if (padding > 0 && (sextets == 0 || sextets + padding != 4)) return std::nullopt;
    // Two sextets hold 12 bits, the top 8 of which make one byte; three hold 18 bits, which make
    // two bytes, and the low bits are dropped.
    if (sextets == 2) {
        bytes.push_back(static_cast<std::uint8_t>(group >> 4));
    } else if (sextets == 3) {
        bytes.push_back(static_cast<std::uint8_t>(group >> 10));
        bytes.push_back(static_cast<std::uint8_t>(group >> 2));
    }
    return bytes;
}

}  // namespace platform::plist
