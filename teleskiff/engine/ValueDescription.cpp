/*
 * Renders a property-list value as one line of text by recursing through arrays and dictionaries
 * and appending to a single growing string. of() starts the string, append() switches on the
 * value's type, and every string and dictionary key goes through appendString, which decides
 * quoting with needsQuotes and escapes byte by byte with appendEscaped.
 */
#include "ValueDescription.h"

#include "IsoDate.h"

#include <cstdio>

namespace teleskiff {

using platform::plist::Value;

namespace {

bool needsQuotes(const std::string& string) {
    // An empty string is quoted, so it shows as two quote marks rather than nothing.
    if (string.empty()) return true;
    for (const unsigned char c : string) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '.' || c == '-' || c == '/' || c == ':' || c == '$';
        if (!plain) return true;
    }
    return false;
}

void appendEscaped(unsigned char c, std::string& text) {
    switch (c) {
    case '"': text += "\\\""; return;
    case '\\': text += "\\\\"; return;
    case '\n': text += "\\n"; return;
    case '\t': text += "\\t"; return;
    case '\r': text += "\\r"; return;
    default: break;
    }
    // Other control bytes and DEL become three-digit octal escapes, so byte 1 shows as \001; bytes
    // from 0x80 up are copied unchanged.
    if (c < 0x20 || c == 0x7f) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\%03o", c);
        text += escaped;
        return;
    }
    text += static_cast<char>(c);
}

}  // namespace

std::string ValueDescription::of(const Value& value) {
    std::string text;
    append(value, text);
    return text;
}

void ValueDescription::append(const Value& value, std::string& text) {
    switch (value.type()) {
    case Value::Type::Null: text += "(null)"; return;
    case Value::Type::Boolean: text += *value.asBoolean() ? "1" : "0"; return;
    case Value::Type::Integer: text += std::to_string(*value.asInteger()); return;
    case Value::Type::Real: {
        char number[32];
        // %.17g gives enough digits to read the same double back, so 0.1 prints as
        // 0.10000000000000001.
        std::snprintf(number, sizeof number, "%.17g", *value.asReal());
        text += number;
        return;
    }
    case Value::Type::String: appendString(*value.asString(), text); return;
    case Value::Type::Data: {
        text += '<';
        char hex[3];
        for (const std::uint8_t byte : *value.asData()) {
            std::snprintf(hex, sizeof hex, "%02x", byte);
            text += hex;
        }
        text += '>';
        return;
    }
    case Value::Type::Date: appendString(platform::plist::IsoDate::format(*value.asDate()), text); return;
    case Value::Type::Array: {
        text += '(';
        bool first = true;
        for (const Value& element : *value.asArray()) {
            if (!first) text += ", ";
            first = false;
            append(element, text);
        }
        text += ')';
        return;
    }
    case Value::Type::Dictionary:
        text += '{';
        // Every member, the last included, ends with "; ", giving {a = 1; }, while an empty
        // dictionary prints as {}.
        for (const auto& [key, member] : *value.asDictionary()) {
            appendString(key, text);
            text += " = ";
            append(member, text);
            text += "; ";
        }
        text += '}';
        return;
    }
}

void ValueDescription::appendString(const std::string& string, std::string& text) {
    if (!needsQuotes(string)) {
        text += string;
        return;
    }
    text += '"';
    for (const unsigned char c : string) appendEscaped(c, text);
    text += '"';
}

}  // namespace teleskiff
