#pragma once

#include "Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::plist {

// Dates as XML property lists write them: "YYYY-MM-DDTHH:MM:SSZ", always UTC, whole seconds.
class IsoDate {
public:
    // Whole seconds, rounded down. Dates before 0000-01-01T00:00:00Z or after
    // 9999-12-31T23:59:59Z are written as those limits; a date that is not a number as
    // 1970-01-01T00:00:00Z.
    static std::string format(Date date);

    // Exactly the form above (years 0000 to 9999); nullopt for anything else, including
    // fields out of range such as a 13th month or February 30th.
    static std::optional<Date> parse(std::string_view text);
};

}  // namespace platform::plist
