/*
 * Converts a point to and from a dictionary of "x" and "y" numbers. Reading takes reals or
 * integers, so {x: 3, y: 1.5} gives (3, 1.5) and a missing y gives nothing.
 */
#include "PointValue.h"

#include "GeometryValueFields.h"

namespace teleskiff {

platform::plist::Value PointValue::toValue() const {
    return platform::plist::Dictionary{{geometry_value::xKey, double{x}}, {geometry_value::yKey, double{y}}};
}

std::optional<PointValue> PointValue::fromValue(const platform::plist::Value& value) {
    const auto x = geometry_value::number(value, geometry_value::xKey);
    const auto y = geometry_value::number(value, geometry_value::yKey);
    if (!x || !y) return std::nullopt;
    return PointValue{*x, *y};
}

}  // namespace teleskiff
