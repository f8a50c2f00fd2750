#pragma once

#include "Value.h"

#include <string>
#include <string_view>

namespace teleskiff {

// The text form in which an answer is kept in the keyring: key "=" value pairs joined by "&",
// with "%", "=" and "&" escaped as "%25", "%3D" and "%26" in keys and values. Plain C++, so the
// engine may use it too. The results hold secrets: callers wipe them after use.
class QBXKeyValueStringEncoding {
public:
    static std::string encodeForKeyValueStringEncoding(std::string_view text);
    static std::string decodeFromKeyValueStringEncoding(std::string_view text);

    // Pairs for the keys whose values are non-empty strings; an empty dictionary gives "".
    static std::string keyValueStringEncoded(const platform::plist::Dictionary& dictionary);

    // Components that are not exactly one key "=" value are skipped and logged (without their
    // text); a later key replaces an earlier one.
    static platform::plist::Dictionary dictionaryFromKeyValueString(std::string_view keyValueString);

private:
    static std::size_t encodedLength(std::string_view text);
    static void appendEncoded(std::string& out, std::string_view text);
};

}  // namespace teleskiff
