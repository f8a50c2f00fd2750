#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>

namespace cinebrook::testing {

// The pixels of a screen area as the X server shows them, read by a helper thread over a
// connection of its own: the picture does not depend on the program's thread being free to
// answer, which is what a user looking at the screen sees. Null when the server gives none
// or keeps its pixels in a layout other than 32-bit RGB.
QImage grabScreenArea(const QRect& area);

// Grabs the area again and again until the picture satisfies the condition or a generous
// deadline passes, without returning to the event loop; gives the last picture.
QImage grabScreenAreaUntil(const QRect& area, const std::function<bool(const QImage&)>& condition);

// Whether the X server shows the window (mapped, with its parents), asked over a connection
// of the helper thread's own like the pictures.
bool isWindowViewable(unsigned long window);

// Whether two colours differ by at most the tolerance in each channel.
bool isNearColour(QRgb pixel, const QColor& colour, int tolerance);

}  // namespace cinebrook::testing
