#pragma once

#include "ViewPlayController.h"

namespace cinebrook {

class ButtonPlayRepeat;
class ControllerWindow;
class RoundedView;

// What the panel's layout made inside the controller window.
struct ControllerPanel {
    RoundedView* roundedView = nullptr;
    ViewPlayController::Controls controls;
    ButtonPlayRepeat* btnPlayRepeat = nullptr;
};

// Fills the controller window: the rounded background and on it the item's title with the
// close button, the seek slider with the time, and a row of buttons (to the start, back, previous,
// play, next, forward, to the end, repeat), the volume slider and the chapter, gallery and
// full-screen buttons, each with its tag. The window gets a fixed size.
ControllerPanel layOutControllerPanel(ControllerWindow& window);

}  // namespace cinebrook
