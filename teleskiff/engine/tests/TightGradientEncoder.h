#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace teleskiff::testing {

// The server's side of Tight's gradient filter, for images no server we can run would send that
// way: each pixel becomes its difference from the prediction of its left, upper and upper-left
// neighbours (clamped), so a decoder must rebuild the image exactly.
class TightGradientEncoder {
public:
    using Bytes = std::vector<std::uint8_t>;

    // `pixels`: width x height 4-byte pixels, rows packed; predicted byte by byte.
    static Bytes encode8888(const Bytes& pixels, std::size_t width, std::size_t height);
    // `pixels`: width x height 16-bit host-order pixels, rows packed; predicted colour by colour
    // in 5-6-5 or 1-5-5-5.
    static Bytes encode16(const Bytes& pixels, std::size_t width, std::size_t height, bool layout565);
};

}  // namespace teleskiff::testing
