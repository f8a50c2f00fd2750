/*
 * Converts a rectangle to and from a dictionary of four reals. fromValue reads each key through
 * geometry_value::number and gives up if any of the four comes back empty.
 */
#include "RectangleValue.h"

#include "GeometryValueFields.h"

namespace teleskiff {

namespace {

using geometry_value::number;
using geometry_value::xKey;
using geometry_value::yKey;
constexpr const char* widthKey = "width";
constexpr const char* heightKey = "height";

}  // namespace

platform::plist::Value RectangleValue::toValue() const {
    return platform::plist::Dictionary{{xKey, double{x}}, {yKey, double{y}}, {widthKey, double{width}},
                                       {heightKey, double{height}}};
}

std::optional<RectangleValue> RectangleValue::fromValue(const platform::plist::Value& value) {
    const auto x = number(value, xKey);
    const auto y = number(value, yKey);
    const auto width = number(value, widthKey);
    const auto height = number(value, heightKey);
    // All four keys are required, so a dictionary holding only x and y yields nothing rather than
    // a zero-sized rectangle.
    if (!x || !y || !width || !height) return std::nullopt;
    return RectangleValue{*x, *y, *width, *height};
}

}  // namespace teleskiff
