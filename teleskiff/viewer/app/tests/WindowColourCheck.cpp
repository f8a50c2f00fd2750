/*
 * Checks one pixel of a window over an Xlib connection opened just for this call. It reads the
 * window's size, fetches a 1×1 image at the middle column, `fromBottom` rows above the lower edge,
 * and compares each 8-bit channel with the wanted colour. The connection is closed on every path
 * once it opened.
 */
#include "WindowColourCheck.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace teleskiff {

namespace {

// Distance between the values without going below zero: 0x30 against 0x33 is 3.
bool near(unsigned long value, unsigned long wanted, unsigned tolerance) {
    return (value > wanted ? value - wanted : wanted - value) <= tolerance;
}

}  // namespace

bool windowPixelNear(const std::string& display, unsigned long window, int fromBottom, std::uint32_t colour,
                     unsigned tolerance) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return false;
    bool matches = false;
    XWindowAttributes attributes{};
    // Rows count from 0, so fromBottom 10 in a 240-row window reads row 229; a window no taller
    // than fromBottom is never a match.
    if (XGetWindowAttributes(connection, window, &attributes) != 0 && attributes.height > fromBottom) {
        if (XImage* image = XGetImage(connection, window, attributes.width / 2, attributes.height - fromBottom - 1, 1, 1,
                                      AllPlanes, ZPixmap)) {
            const unsigned long pixel = XGetPixel(image, 0, 0);
            matches = near((pixel >> 16) & 0xff, (colour >> 16) & 0xff, tolerance) &&
                      near((pixel >> 8) & 0xff, (colour >> 8) & 0xff, tolerance) && near(pixel & 0xff, colour & 0xff, tolerance);
            XDestroyImage(image);
        }
    }
    XCloseDisplay(connection);
    return matches;
}

}  // namespace teleskiff
