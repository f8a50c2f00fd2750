#pragma once

#include "KeyboardLayout.h"

namespace platform {

// The keyboard of the X display the application runs on, read through the application's own X
// connection: its event loop hands every event to the layout before Qt handles it, so a keymap
// change is seen before any key event that follows it.
class ApplicationKeyboard {
public:
    // Made at the first call and kept until the application object goes. Null while there is no
    // application object, or when it does not run on X (offscreen tests).
    static KeyboardLayout* layout();
};

}  // namespace platform
