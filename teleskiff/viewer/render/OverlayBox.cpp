/*
 * Centres the box in the window and places the text inside it: text 100×20 in an 800×600 window
 * gives a 120×40 box at (340, 280), the text starting at x 353 and its baseline at y 307.
 */
#include "OverlayBox.h"

namespace teleskiff {

namespace {

constexpr float margin = 10;
constexpr float textInset = 3;

}  // namespace

OverlayBox OverlayBox::around(float textWidth, float textHeight, float windowWidth, float windowHeight) {
    OverlayBox box;
    box.width = textWidth + 2 * margin;
    box.height = textHeight + 2 * margin;
    box.x = windowWidth * 0.5f - box.width * 0.5f;
    box.y = windowHeight * 0.5f - box.height * 0.5f;
    box.textX = box.x + margin + textInset;
    box.baselineY = box.y + box.height - margin - textInset;
    return box;
}

}  // namespace teleskiff
