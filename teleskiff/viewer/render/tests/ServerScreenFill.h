#pragma once

#include <QColor>
#include <QRect>

#include <string>

namespace teleskiff {

// Paints a rectangle of one colour straight onto the root window of another X display (a
// server's screen), as an application there would, and waits until that X server has done it.
// False when the display cannot be opened.
bool fillServerScreen(const std::string& displayName, QRect rectangle, QColor colour);

}  // namespace teleskiff
