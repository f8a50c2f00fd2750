/*
 * Converts between a dictionary of strings and the single text that stands for it in the keyring,
 * as key "=" value pairs joined by "&". Encoding replaces "%", "=" and "&" with three-character
 * escapes, so a correct pair has exactly one bare "=" and pairs split cleanly on "&". Decoding
 * splits on "&" and then on the lone "=", and undoes the escapes in each half. The sizing helper
 * and the appending helper work as a pair: the first measures the output exactly, so the buffer is
 * reserved once before the second writes into it.
 */
#include "QBXKeyValueStringEncoding.h"

#include "Log.h"

#include <algorithm>
#include <optional>

namespace teleskiff {

namespace {

constexpr char pairSeparator = '&';
constexpr char keyValueSeparator = '=';

// The character an escape at the start of `text` stands for.
std::optional<char> escapedCharacter(std::string_view text) {
    // Only the three codes below are recognised, and only in upper case, so "%3d", "%41" and a "%"
    // with fewer than two characters after it are copied through unchanged by the decoder.
    if (text.size() < 3 || text[0] != '%') return std::nullopt;
    const std::string_view code = text.substr(1, 2);
    if (code == "26") return '&';
    if (code == "3D") return '=';
    if (code == "25") return '%';
    return std::nullopt;
}

const std::string* nonEmptyString(const platform::plist::Value& value) {
    const std::string* text = value.asString();
    return text != nullptr && !text->empty() ? text : nullptr;
}

}  // namespace

std::size_t QBXKeyValueStringEncoding::encodedLength(std::string_view text) {
    std::size_t length = 0;
    for (const char character : text) {
        // Each escaped character grows to three; for example "a=b" measures 5, as "a%3Db".
        length += (character == '%' || character == '=' || character == '&') ? 3 : 1;
    }
    return length;
}

// Written straight into the output, reserved in advance, so no half-built copy of a secret is
// left behind in memory that was given back.
void QBXKeyValueStringEncoding::appendEncoded(std::string& out, std::string_view text) {
    for (const char character : text) {
        switch (character) {
            case '%': out += "%25"; break;
            case '=': out += "%3D"; break;
            case '&': out += "%26"; break;
            default: out += character; break;
        }
    }
}

// Sizing before appending means the reserved capacity is never outgrown, so the string is never
// reallocated while it is written.
std::string QBXKeyValueStringEncoding::encodeForKeyValueStringEncoding(std::string_view text) {
    std::string encoded;
    encoded.reserve(encodedLength(text));
    appendEncoded(encoded, text);
    return encoded;
}

// One pass gives the same result as undoing "%26", then "%3D", then "%25" in turn: every escape
// starts with the only "%" it contains, so the escapes found never overlap.
std::string QBXKeyValueStringEncoding::decodeFromKeyValueStringEncoding(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    // For example "a%3Db%2" gives "a=b%2": the escape becomes "=", and the trailing "%2" is too
    // short to match, so it is copied as it stands.
    for (std::size_t at = 0; at < text.size();) {
        if (const auto character = escapedCharacter(text.substr(at))) {
            decoded += *character;
            at += 3;
        } else {
            decoded += text[at];
            at += 1;
        }
    }
    return decoded;
}

std::string QBXKeyValueStringEncoding::keyValueStringEncoded(const platform::plist::Dictionary& dictionary) {
    // The first pass adds one separator per pair plus one "=", which reserves one character more
    // than needed. For {"user": "a&b"} it reserves 4+1+5+1 = 11, and the result "user=a%26b" has
    // 10.
    std::size_t length = 0;
    for (const auto& [key, value] : dictionary) {
        if (const std::string* text = nonEmptyString(value)) {
            length += encodedLength(key) + 1 + encodedLength(*text) + 1;
        }
    }
    std::string encoded;
    encoded.reserve(length);
    // The second pass must skip exactly the pairs the first pass skipped, so that the reserved
    // length holds.
    for (const auto& [key, value] : dictionary) {
        const std::string* text = nonEmptyString(value);
        if (text == nullptr) continue;
        // A "&" is written only before the second and later pairs, so no text starts or ends with
        // a separator.
        if (!encoded.empty()) encoded += pairSeparator;
        appendEncoded(encoded, key);
        encoded += keyValueSeparator;
        appendEncoded(encoded, *text);
    }
    return encoded;
}

platform::plist::Dictionary QBXKeyValueStringEncoding::dictionaryFromKeyValueString(std::string_view keyValueString) {
    platform::plist::Dictionary dictionary;
    std::size_t start = 0;
    while (true) {
        // When no "&" remains, find gives npos, and min turns that into the text's end. The last
        // component is therefore read like the others, and an empty input gives one empty
        // component.
        const std::size_t end = std::min(keyValueString.find(pairSeparator, start), keyValueString.size());
        const std::string_view component = keyValueString.substr(start, end - start);
        const std::size_t separator = component.find(keyValueSeparator);
        // Encoded keys and values never hold a bare "=", so "a=b=c", "" or a stray trailing "&"
        // make a component with zero or several and it is rejected. For example
        // "user=me&x&pw=a%3Db" gives {user: me, pw: a=b} and logs once for "x".
        if (separator == std::string_view::npos ||
            component.find(keyValueSeparator, separator + 1) != std::string_view::npos) {
            platform::logMessage("Could not convert keyValuePairArray");
        } else {
            dictionary.insert_or_assign(decodeFromKeyValueStringEncoding(component.substr(0, separator)),
                                        decodeFromKeyValueStringEncoding(component.substr(separator + 1)));
        }
        if (end == keyValueString.size()) break;
        start = end + 1;
    }
    return dictionary;
}

}  // namespace teleskiff
