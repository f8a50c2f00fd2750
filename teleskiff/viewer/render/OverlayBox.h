#pragma once

namespace teleskiff {

// Where an overlay message goes in the window (y downwards): a box 10 pixels wider than the
// text on every side, centred, and the text's baseline starting 13 pixels in from the box's left
// edge and 13 pixels up from its bottom edge.
struct OverlayBox {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    float textX = 0;
    float baselineY = 0;

    bool operator==(const OverlayBox&) const = default;

    static OverlayBox around(float textWidth, float textHeight, float windowWidth, float windowHeight);
};

}  // namespace teleskiff
