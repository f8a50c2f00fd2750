#pragma once

#include "TileArea.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace teleskiff {

// What a frame cycle asks of the renderer that draws: the graphics work of a frame and of a
// framebuffer resize. Called on the main thread only.
class FrameTarget {
public:
    virtual ~FrameTarget() = default;

    // False until the drawing context is set up; frames before that draw nothing.
    virtual bool openGLHasBeenSetUp() const = 0;
    // The textures over the framebuffer memory: removed before the memory is replaced, built
    // again once the new memory is in place.
    virtual void removeTextures() = 0;
    virtual void setupTextures() = 0;
    // The framebuffer has its new size (an overlay message ends with the old one).
    virtual void screenDidChangeSize() = 0;

    // A frame that draws starts: the context is made current. Ticks that find nothing to draw
    // touch no graphics at all.
    virtual void beginFrame() = 0;
    // One changed tile, called with the framebuffer's tilelock held: `pixels` is its first
    // pixel, rows the framebuffer's row length apart.
    virtual void uploadTile(std::size_t index, const TileArea& area, const std::uint8_t* pixels) = 0;
    // Draws the frame from what was uploaded: every tile when `everything` (a redraw was asked
    // for), otherwise at least the tiles uploaded in this frame, listed in `changedTiles`, over
    // what the last frame left.
    virtual void drawFrame(const std::vector<std::size_t>& changedTiles, bool everything) = 0;
    // An overlay message is up: a frame with it counts as showing something.
    virtual bool overlayShown() const = 0;
    // The frame showed a change or an overlay message.
    virtual void frameShown() = 0;
};

}  // namespace teleskiff
