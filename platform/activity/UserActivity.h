#pragma once

namespace platform {

// Tells the desktop that the user is active, so that neither the screen saver nor the display's
// power saving starts: a reset of the X server's screen-saver timer, which restarts the idle
// time the server reports. Sent at most once a second, however often it is called; nothing
// happens without an application on X (offscreen tests). Main thread only.
class UserActivity {
public:
    static void report();
};

}  // namespace platform
