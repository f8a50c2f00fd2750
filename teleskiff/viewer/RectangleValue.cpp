/*
 * Converts a rectangle to and from a property-list dictionary under the keys x, y, width and
 * height. Writing stores all four fields as reals. Reading takes a real or an integer for each
 * key, and it gives nothing at all when any key is missing or holds another kind of value.
 */
#include "RectangleValue.h"

namespace teleskiff {

namespace {

constexpr const char* xKey = "x";
constexpr const char* yKey = "y";
constexpr const char* widthKey = "width";
constexpr const char* heightKey = "height";

std::optional<float> number(const platform::plist::Value& dictionary, const char* key) {
    const platform::plist::Value* member = dictionary.find(key);
    if (member == nullptr) return std::nullopt;
    // Either numeric kind is accepted, so an integer 3 reads as 3.0F; a string, a boolean or a
    // missing key gives nullopt.
    if (const double* real = member->asReal()) return static_cast<float>(*real);
    if (const std::int64_t* integer = member->asInteger()) return static_cast<float>(*integer);
    return std::nullopt;
}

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
    // A single bad key rejects the whole rectangle; no field falls back to zero.
    if (!x || !y || !width || !height) return std::nullopt;
    return RectangleValue{*x, *y, *width, *height};
}

}  // namespace teleskiff
