/*
 * Resets the X server's screen-saver timer through the display Qt's X11 platform gives, letting
 * through at most one reset a second.
 */
#include "UserActivity.h"

#include "ActivityThrottle.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

namespace platform {

namespace {

constexpr std::chrono::seconds reportInterval{1};

Display* applicationDisplay() {
    auto* application = qGuiApp;
    auto* x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

}  // namespace

void UserActivity::report() {
    // Static, so all calls share one throttle, made on the first call.
    static ActivityThrottle throttle(reportInterval);
    Display* display = applicationDisplay();
    // Without a display the throttle is not asked, so it spends no turn.
    if (display == nullptr || !throttle.admit(ActivityThrottle::Clock::now())) return;
    XResetScreenSaver(display);
    XFlush(display);
}

}  // namespace platform
