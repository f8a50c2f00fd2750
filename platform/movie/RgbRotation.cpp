/*
 * Builds a new packed RGB24 frame turned clockwise by 90, 180 or 270 degrees; any other angle
 * gives an unturned copy. For every output pixel, sourceOf maps its position back to the input
 * pixel that lands there, and that pixel's three bytes are copied. Quarter turns swap width and
 * height. The output stride is exactly three bytes a pixel, while the input is read through its
 * own stride.
 */
#include "RgbRotation.h"

#include <algorithm>

namespace platform::movie {

namespace {

constexpr std::size_t kBytesPerPixel = 3;

struct SourcePosition {
    int x;
    int y;
};

// Where the pixel shown at (x, y) of the turned frame comes from.
SourcePosition sourceOf(int x, int y, int degrees, const MovieFrame& source)
{
    switch (degrees) {
    case 90:
        // For 90 degrees, output (0, 0) takes source (0, height - 1), the bottom-left pixel, which
        // a clockwise turn carries to the top-left.
        return {y, source.height - 1 - x};
    case 180:
        return {source.width - 1 - x, source.height - 1 - y};
    case 270:
        return {source.width - 1 - y, x};
    default:
        return {x, y};
    }
}

}  // namespace

MovieFrame RgbRotation::rotatedClockwise(const MovieFrame& frame, int degrees)
{
    const bool quarterTurn = degrees == 90 || degrees == 270;
    MovieFrame turned;
    turned.width = quarterTurn ? frame.height : frame.width;
    turned.height = quarterTurn ? frame.width : frame.height;
    turned.stride = static_cast<std::size_t>(turned.width) * kBytesPerPixel;
    turned.pixels.resize(turned.stride * static_cast<std::size_t>(turned.height));
    for (int y = 0; y < turned.height; ++y) {
        for (int x = 0; x < turned.width; ++x) {
            const SourcePosition from = sourceOf(x, y, degrees, frame);
            const auto* in = frame.pixels.data() + static_cast<std::size_t>(from.y) * frame.stride +
                             static_cast<std::size_t>(from.x) * kBytesPerPixel;
            auto* out = turned.pixels.data() + static_cast<std::size_t>(y) * turned.stride +
                        static_cast<std::size_t>(x) * kBytesPerPixel;
            std::copy(in, in + kBytesPerPixel, out);
        }
    }
    return turned;
}

}  // namespace platform::movie
