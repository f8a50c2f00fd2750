/*
 * Turns a failed attempt into the text the host list and the alert show. A connect failure keeps
 * the transport's reason or names the hosts tried. A handshake failure is classed by its kind and
 * reason. Any reason the server sent is first reduced to one short printable line by
 * plainServerText.
 */
#include "ConnectionFailure.h"

#include "QBXAuthenticationException.h"

namespace teleskiff {

std::string ConnectionFailure::ofConnect(const std::string& transportReason, const std::vector<std::string>& hostNames) {
    // With no transport reason, the hosts are joined with commas: {"a", "b"} gives "Could not
    // connect to a, b". An empty list leaves just "Could not connect to " with its trailing blank.
    if (!transportReason.empty()) return transportReason;
    std::string text = "Could not connect to ";
    for (std::size_t index = 0; index < hostNames.size(); ++index) text += (index > 0 ? ", " : "") + hostNames[index];
    return text;
}

namespace {

std::string withServerReason(const char* text, const std::string& serverReason) {
    // An empty server reason leaves the bare text without empty parentheses. This includes one
    // that plainServerText reduced to nothing because it was all blanks or control characters.
    if (serverReason.empty()) return text;
    return std::string(text) + " (" + serverReason + ")";
}

}  // namespace

std::optional<std::string> ConnectionFailure::ofHandshake(const VNCProtocol::HandshakeFailure& failure) {
    // A cancelled login yields nothing, so no failure text is set for it. The authentication kind
    // is tested before the server-denied reason, so a failure matching both reads as
    // "Authentication failed".
    if (failure.reason == VNCProtocol::userCancelledReason) return std::nullopt;
    const std::string serverReason = plainServerText(failure.serverReason);
    if (failure.kind == QBXAuthenticationException::kindName) return withServerReason(authenticationFailedText, serverReason);
    if (failure.reason == VNCProtocol::serverDeniedReason) return withServerReason(serverRefusedText, serverReason);
    return std::string(handshakeFailedText);
}

std::string ConnectionFailure::alertTitle(const std::string& hostName) {
    return "Could not connect to " + hostName + ".";
}

namespace {

bool isContinuationByte(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// A cut may fall inside a character: its first bytes go too.
void dropCutCharacter(std::string& text) {
    std::size_t lead = text.size();
    while (lead > 0 && isContinuationByte(static_cast<unsigned char>(text[lead - 1]))) --lead;
    // lead is now just past the last byte that is not a continuation byte. Zero means the text is
    // empty or all continuation bytes, and nothing is dropped. For "ab\xe2\x82", the lead byte
    // 0xe2 needs 3 bytes but only 2 remain, so both are erased, leaving "ab".
    if (lead == 0) return;
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    const std::size_t length = first >= 0xf0 ? 4 : first >= 0xe0 ? 3 : first >= 0xc0 ? 2 : 1;
    if (text.size() - (lead - 1) < length) text.erase(lead - 1);
}

}  // namespace

// Bytes from 0x80 on are kept: the text is read as UTF-8 where it is shown.
std::string ConnectionFailure::plainServerText(const std::string& text) {
    std::string plain;
    for (const char character : text) {
        // The limit is tested before each byte is appended, so at most longestServerReason (200)
        // bytes are kept. Only a longer text has its last, possibly split, character trimmed.
        if (plain.size() >= longestServerReason) {
            dropCutCharacter(plain);
            break;
        }
        const auto byte = static_cast<unsigned char>(character);
        plain += byte < 0x20 || byte == 0x7f ? ' ' : character;
    }
    // Blanks are trimmed from both ends, including the ones that replaced control characters. A
    // text that is all blanks becomes empty.
    const auto end = plain.find_last_not_of(' ');
    plain.erase(end == std::string::npos ? 0 : end + 1);
    const auto start = plain.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : plain.substr(start);
}

}  // namespace teleskiff
