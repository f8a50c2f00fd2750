/*
 * Reads the X server's idle time through the screen-saver extension, on the display Qt's X11
 * platform gives.
 */
#include "XIdleTime.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <memory>

namespace platform {

std::optional<std::chrono::milliseconds> xIdleTime() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (display == nullptr) return std::nullopt;
    // The info struct goes back through XFree on every return.
    const std::unique_ptr<XScreenSaverInfo, int (*)(void*)> info(XScreenSaverAllocInfo(), XFree);
    // A zero status means the query failed.
    if (!info || XScreenSaverQueryInfo(display, DefaultRootWindow(display), info.get()) == 0) return std::nullopt;
    return std::chrono::milliseconds(info->idle);
}

}  // namespace platform
