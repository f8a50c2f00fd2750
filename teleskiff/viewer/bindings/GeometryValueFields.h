#pragma once

#include "Value.h"

#include <cstdint>
#include <optional>

namespace teleskiff::geometry_value {

// The fields that points and rectangles share in notification user info.
inline constexpr const char* xKey = "x";
inline constexpr const char* yKey = "y";

// A dictionary member as a float: reals as they are, integers converted; nothing otherwise.
inline std::optional<float> number(const platform::plist::Value& dictionary, const char* key) {
    const platform::plist::Value* member = dictionary.find(key);
    if (member == nullptr) return std::nullopt;
    if (const double* real = member->asReal()) return static_cast<float>(*real);
    if (const std::int64_t* integer = member->asInteger()) return static_cast<float>(*integer);
    return std::nullopt;
}

}  // namespace teleskiff::geometry_value
