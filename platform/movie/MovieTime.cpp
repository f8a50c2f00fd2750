#include "MovieTime.h"

namespace platform::movie {

int compareMovieTimes(const MovieTime& a, const MovieTime& b)
{
    // Cross products in 128 bits: no scale or value in range can overflow them.
    const __int128 left = static_cast<__int128>(a.value) * b.scale;
    const __int128 right = static_cast<__int128>(b.value) * a.scale;
    return left < right ? -1 : (left > right ? 1 : 0);
}

}  // namespace platform::movie
