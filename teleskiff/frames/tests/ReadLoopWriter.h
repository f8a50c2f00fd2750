#pragma once

#include "SkiffScreen.h"
#include "TileArea.h"

#include <cstdint>
#include <functional>

namespace teleskiff {

// Changes a framebuffer as the read loop does with one server message: pixels written and tiles
// marked under tilelock, `screenhaschanged` set for each rectangle, and at the end of the
// message QBXScreenDidUpdateNotification posted when the renderer asked for it. Used on the
// thread that also resizes the framebuffer, as the read loop is.
class ReadLoopWriter {
public:
    explicit ReadLoopWriter(SkiffScreen& screen) : screen_(screen) {}

    // One rectangle of one pixel value (2 or 4 bytes, as the framebuffer has them), cut at the
    // framebuffer's edges.
    void fill(const TileArea& area, std::uint32_t pixel);
    // Every pixel of the framebuffer, as a whole-screen update writes it.
    void fillWith(const std::function<std::uint32_t(std::uint32_t x, std::uint32_t y)>& pixelAt);
    // The start of an update whose rectangles come one fill after another.
    void beginUpdate();
    // The end of the message; true when it posted.
    bool endMessage();
    // A message of one rectangle.
    bool message(const TileArea& area, std::uint32_t pixel);

private:
    SkiffScreen& screen_;
};

}  // namespace teleskiff
