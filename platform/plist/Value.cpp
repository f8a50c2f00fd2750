/*
 * Conversions that let settings read a property-list value as whatever type they want. Each one
 * falls back through the other scalar kinds and parses strings leniently. Data, dates, arrays,
 * dictionaries and null convert to 0 or false, and toString gives text only for strings.
 */
#include "Value.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <strings.h>
#include <system_error>

namespace platform::plist {

namespace {

// Reads the leading number of a string the way hand-edited settings need: leading blanks,
// an optional sign, digits; nothing numeric gives 0. Always with a decimal point, whatever
// the process's locale says (strtod would read "1.5" as 1 under a comma locale).
double leadingNumber(const std::string& text) {
    std::string_view rest = text;
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())))
        rest.remove_prefix(1);
    // from_chars takes no '+', so one is dropped unless a '-' follows: "+2" reads 2 and "+-2"
    // gives 0.
    if (rest.size() > 1 && rest.front() == '+' && rest[1] != '-') rest.remove_prefix(1);
    double number = 0;
    auto result = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    // Text after the number is ignored, so "1.5 s" reads 1.5; "inf" and "nan" parse but are not
    // finite and give 0.
    if (result.ec != std::errc() || !std::isfinite(number)) return 0;
    return number;
}

std::int64_t leadingInteger(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // strtoll skips leading whitespace, stops at the first non-digit, and saturates out-of-range
    // text at the long long limits.
    long long number = std::strtoll(begin, &end, 10);
    if (end == begin) return 0;
    return number;
}

}  // namespace

std::int64_t Value::toInteger() const {
    if (auto i = asInteger()) return *i;
    if (auto d = asReal()) {
        if (!std::isfinite(*d)) return 0;
        // 2^63 exactly: every double below it (and at or above -2^63) converts without overflow.
        constexpr double kTwoToThe63 = 9223372036854775808.0;
        // 1e19 gives INT64_MAX; -3.7 truncates to -3.
        if (*d >= kTwoToThe63) return INT64_MAX;
        if (*d < -kTwoToThe63) return INT64_MIN;
        return static_cast<std::int64_t>(*d);
    }
    if (auto b = asBoolean()) return *b ? 1 : 0;
    if (auto s = asString()) return leadingInteger(*s);
    return 0;
}

double Value::toReal() const {
    if (auto d = asReal()) return *d;
    if (auto i = asInteger()) return static_cast<double>(*i);
    if (auto b = asBoolean()) return *b ? 1 : 0;
    if (auto s = asString()) return leadingNumber(*s);
    return 0;
}

bool Value::toBool() const {
    if (auto b = asBoolean()) return *b;
    if (auto i = asInteger()) return *i != 0;
    if (auto d = asReal()) return *d != 0;
    if (auto s = asString()) {
        const char* text = s->c_str();
        while (*text == ' ' || *text == '\t') ++text;
        // Matches are exact after leading blanks, so "Yes" is true, but "yes " with a trailing
        // blank falls to leadingInteger and is false; " 2" is true.
        if (strcasecmp(text, "yes") == 0 || strcasecmp(text, "true") == 0 ||
            strcasecmp(text, "y") == 0)
            return true;
        return leadingInteger(*s) != 0;
    }
    return false;
}

std::string Value::toString() const {
    if (auto s = asString()) return *s;
    return {};
}

const Value* Value::find(std::string_view key) const {
    auto dictionary = asDictionary();
    if (!dictionary) return nullptr;
    auto found = dictionary->find(key);
    // nullptr both for a value that is not a dictionary and for a missing key.
    return found == dictionary->end() ? nullptr : &found->second;
}

const char* typeName(Value::Type type) {
    switch (type) {
        case Value::Type::Null: return "null";
        case Value::Type::Boolean: return "boolean";
        case Value::Type::Integer: return "integer";
        case Value::Type::Real: return "real";
        case Value::Type::String: return "string";
        case Value::Type::Data: return "data";
        case Value::Type::Date: return "date";
        case Value::Type::Array: return "array";
        case Value::Type::Dictionary: return "dictionary";
    }
    // Reached only for a value outside the enumerators.
    return "unknown";
}

}  // namespace platform::plist
