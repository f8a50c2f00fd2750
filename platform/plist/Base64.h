#pragma once

#include "Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::plist {

// The standard base64 alphabet (RFC 4648) as property lists store <data>.
class Base64 {
public:
    // Padded base64 on one line.
    static std::string encode(const Data& bytes);

    // Decodes base64 in which whitespace may appear anywhere (hand-edited and wrapped data).
    // Trailing "=" padding may be present or left out. Any other character, padding in the
    // middle, or a length no encoder produces gives nullopt.
    static std::optional<Data> decode(std::string_view text);
};

}  // namespace platform::plist
