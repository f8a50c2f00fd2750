/*
 * Opens another X display, gets a pixel for the requested colour from its default colormap, and
 * fills part of the root window with it. It returns false when the display does not open and also
 * when the colour cannot be allocated.
 */
#include "ServerScreenFill.h"

#include <X11/Xlib.h>

namespace teleskiff {

namespace {

// X colour channels are 16 bits wide.
unsigned short sixteenBits(int channel) {
    // Repeats the byte in both halves, so 0 stays 0 and 255 becomes 0xffff.
    return static_cast<unsigned short>(channel * 0x101);
}

}  // namespace

bool fillServerScreen(const std::string& displayName, QRect rectangle, QColor colour) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) return false;
    const int screen = DefaultScreen(display);
    XColor pixel{};
    pixel.red = sixteenBits(colour.red());
    pixel.green = sixteenBits(colour.green());
    pixel.blue = sixteenBits(colour.blue());
    pixel.flags = DoRed | DoGreen | DoBlue;
    const bool allocated = XAllocColor(display, DefaultColormap(display, screen), &pixel) != 0;
    if (allocated) {
        GC context = XCreateGC(display, RootWindow(display, screen), 0, nullptr);
        XSetForeground(display, context, pixel.pixel);
        // With IncludeInferiors the fill also covers the root's child windows.
        XSetSubwindowMode(display, context, IncludeInferiors);
        XFillRectangle(display, RootWindow(display, screen), context, rectangle.x(), rectangle.y(),
                       static_cast<unsigned>(rectangle.width()), static_cast<unsigned>(rectangle.height()));
        XFreeGC(display, context);
        // XSync waits until the server has handled the fill.
        XSync(display, False);
    }
    XCloseDisplay(display);
    return allocated;
}

}  // namespace teleskiff
