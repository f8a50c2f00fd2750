/*
 * Opens a short-lived Xlib connection, locks the core keyboard's group, and waits with XSync so
 * the server has applied the change before the connection closes.
 */
#include "LayoutGroupLock.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <stdexcept>

namespace platform {

void lockLayoutGroup(unsigned group) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) throw std::runtime_error("no X display to switch the layout group on");
    XkbLockGroup(display, XkbUseCoreKbd, group);
    XSync(display, False);
    XCloseDisplay(display);
}

}  // namespace platform
