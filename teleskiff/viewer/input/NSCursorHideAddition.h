#pragma once

namespace teleskiff {

// Hides the local pointer over the application's windows. Qt's override cursors are a counted
// stack, like the desktop's hide and show: each hide here is paired with exactly one show, so
// hiding twice and showing once leaves the pointer visible. Main thread only.
class NSCursorHideAddition {
public:
    static void hideForSure();
    // Shows the pointer again, whichever way it was hidden.
    static void unhideForSure();
    // Hides the pointer until it next moves over one of the application's windows.
    static void hideUntilMoved();
};

}  // namespace teleskiff
