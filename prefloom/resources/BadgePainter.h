#pragma once

#include <QImage>

namespace prefloom {

// Draws the "Made with Forgekit" badge that the About box shows and links to the framework's
// site, at the size of its canvas, as it looks at rest and while the mouse button is held on
// it.
class BadgePainter {
public:
    static constexpr int width = 92;
    static constexpr int height = 110;

    static QImage badge(bool pressed);
};

}  // namespace prefloom
