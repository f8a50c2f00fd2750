#pragma once

#include "Value.h"

#include <optional>

namespace teleskiff {

// A rectangle as the viewer measures views, viewports and zoom areas (floats), and as its
// notifications carry one in their user info.
struct RectangleValue {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    bool operator==(const RectangleValue&) const = default;

    // A dictionary of four reals under "x", "y", "width" and "height".
    platform::plist::Value toValue() const;
    // Nothing unless `value` is such a dictionary (integers are taken as reals).
    static std::optional<RectangleValue> fromValue(const platform::plist::Value& value);
};

}  // namespace teleskiff
