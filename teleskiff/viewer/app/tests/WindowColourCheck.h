#pragma once

#include <cstdint>
#include <string>

namespace teleskiff {

// Whether the window's pixel at the middle of its width, `fromBottom` rows above its lower edge,
// is within `tolerance` of the colour 0xRRGGBB in each channel, read over a connection of its own
// to `display` (Xlib; kept apart from test sources, whose names its macros would clash with).
bool windowPixelNear(const std::string& display, unsigned long window, int fromBottom, std::uint32_t colour,
                     unsigned tolerance);

}  // namespace teleskiff
