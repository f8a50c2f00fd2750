#pragma once

#include "Value.h"

#include <string>

namespace teleskiff {

// A property-list value as the viewer's log lines show it, on one line and in the old
// text form: {name = zrle; use = 1; }, ("a", b), strings quoted when they hold more than
// letters, digits and "_.-/:$", data as <0a1b>. Control characters are escaped, so a value
// from outside can never start a log line of its own.
class ValueDescription {
public:
    static std::string of(const platform::plist::Value& value);

private:
    static void append(const platform::plist::Value& value, std::string& text);
    static void appendString(const std::string& string, std::string& text);
};

}  // namespace teleskiff
