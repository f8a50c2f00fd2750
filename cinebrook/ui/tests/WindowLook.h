#pragma once

#include "ScreenGrab.h"

#include <string>
#include <vector>

namespace cinebrook::testing {

// What a window must show on the screen, told apart from a black or empty one: its ground (a
// light or a dark one) over at least half of it, and in each named part of it at least so many
// pixels drawn on that ground (dark ones on a light ground, light ones on a dark ground) or of
// a picture (strongly coloured).
struct WindowLook {
    enum class Ink { onGround, picture };
    struct Part {
        const char* name;
        double left, top, width, height;  // shares of the window's width and height
        Ink ink;
        int atLeast;
    };
    const char* name;
    bool darkGround;
    std::vector<Part> parts;
};

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// "" when the screen shows the window's look inside the rectangle; else what is missing.
std::string missingFromLook(const ScreenPixels& screen, const ScreenRect& window, const WindowLook& look);

}  // namespace cinebrook::testing
