/*
 * Opens its own X connection, asks XFixes to report every change of the displayed cursor on the
 * root window, and reads the current cursor image on demand; changes() drains the pending
 * notifications into a running count, and isBlank() judges the image by its alpha.
 */
#include "XCursorProbe.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <stdexcept>

namespace platform {

XCursorProbe::XCursorProbe() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) throw std::runtime_error("no X display for the cursor probe");
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(display_, &eventBase, &errorBase)) {
        XCloseDisplay(display_);
        throw std::runtime_error("the X server has no XFixes extension");
    }
    // XFixes numbers its events from the base the server gave it.
    cursorNotifyEvent_ = eventBase + XFixesCursorNotify;
    XFixesSelectCursorInput(display_, DefaultRootWindow(display_), XFixesDisplayCursorNotifyMask);
    // The selection is in effect once the constructor returns, so every change after that is
    // counted.
    XSync(display_, False);
}

XCursorProbe::~XCursorProbe() { XCloseDisplay(display_); }

std::vector<std::uint32_t> XCursorProbe::image() {
    XFixesCursorImage* cursor = XFixesGetCursorImage(display_);
    if (cursor == nullptr) return {};
    // Xlib hands each 32-bit pixel over in an unsigned long.
    std::vector<std::uint32_t> pixels(cursor->pixels, cursor->pixels + std::size_t{cursor->width} * cursor->height);
    XFree(cursor);
    return pixels;
}

int XCursorProbe::changes() {
    // The round trip brings in each notification sent before it; each one drained adds to the
    // running count.
    XSync(display_, False);
    XEvent event;
    while (XCheckTypedEvent(display_, cursorNotifyEvent_, &event)) ++changes_;
    return changes_;
}

bool XCursorProbe::isBlank() {
    const std::vector<std::uint32_t> pixels = image();
    // Blank means every alpha byte is zero; an empty image also counts as blank.
    return std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t pixel) { return (pixel >> 24) == 0; });
}

}  // namespace platform
