#pragma once

#include <cstdint>

namespace platform::movie {

// A point or length in a movie: a count of units at a scale of units per second, and flags.
// The playback layer counts in one fixed scale of 600 per second: whole frames at 24, 25, 30,
// 50 and 60 frames per second, and single-precision products of seconds and scale stay exact
// for hours of movie.
struct MovieTime {
    static constexpr std::int32_t kScale = 600;

    std::int64_t value = 0;
    std::int32_t scale = kScale;
    std::uint32_t flags = 0;

    static MovieTime fromValue(std::int64_t value) { return MovieTime{value, kScale, 0}; }
    double seconds() const { return scale > 0 ? static_cast<double>(value) / scale : 0.0; }
    // Whole seconds, truncated, as the player's controls count them.
    std::int64_t wholeSeconds() const { return scale > 0 ? value / scale : 0; }
};

// Negative, zero or positive as a is before, at or after b, comparing across scales exactly.
int compareMovieTimes(const MovieTime& a, const MovieTime& b);

}  // namespace platform::movie
