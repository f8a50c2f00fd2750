/*
 * Opens its own connection to the display, sends the window a WM_PROTOCOLS client message carrying
 * WM_DELETE_WINDOW, and closes the connection, which flushes the request to the server.
 */
#include "WindowCloseRequest.h"

// Xlib's macros (None, Bool, Status...) stay in this file.
#include <X11/Xlib.h>

namespace platform::testpeers {

bool requestWindowClose(const std::string& displayName, const std::string& windowId) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    // The decimal id is parsed with std::stoul.
    event.xclient.window = std::stoul(windowId);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    // CurrentTime stands in for the timestamp a window manager would put here.
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event) != 0;
    XCloseDisplay(display);
    return sent;
}

}  // namespace platform::testpeers
