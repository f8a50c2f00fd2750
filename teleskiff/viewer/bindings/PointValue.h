#pragma once

#include "Value.h"

#include <optional>

namespace teleskiff {

// A point as the viewer's notifications carry one in their user info (floats).
struct PointValue {
    float x = 0;
    float y = 0;

    bool operator==(const PointValue&) const = default;

    // A dictionary of two reals under "x" and "y".
    platform::plist::Value toValue() const;
    // Nothing unless `value` is such a dictionary (integers are taken as reals).
    static std::optional<PointValue> fromValue(const platform::plist::Value& value);
};

}  // namespace teleskiff
