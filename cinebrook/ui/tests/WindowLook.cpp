/*
 * Checks a screen grab against a WindowLook and describes in text what falls short. countPixels
 * clips a rectangle to the screen and sorts its pixels into light grey, dark and strongly
 * coloured. partOf turns a part's shares of the window into a pixel rectangle. missingFromLook
 * first tests the whole window's ground and then each part's drawn pixels, appending one message
 * per shortfall. An empty result means every check passed.
 */
#include "WindowLook.h"

#include <algorithm>

namespace cinebrook::testing {

namespace {

struct PixelCounts {
    int pixels = 0;
    int light = 0;      // grey, 200 or brighter
    int dark = 0;       // no channel above 60
    int saturated = 0;  // channels more than 150 apart
};

PixelCounts countPixels(const ScreenPixels& screen, const ScreenRect& rect) {
    PixelCounts counts;
    // Clipping means a rectangle that runs past the screen counts only its visible pixels, and one
    // wholly off screen counts zero.
    const int right = std::min(rect.x + rect.width, screen.width), bottom = std::min(rect.y + rect.height, screen.height);
    for (int y = std::max(rect.y, 0); y < bottom; ++y)
        for (int x = std::max(rect.x, 0); x < right; ++x) {
            const std::uint32_t pixel = screen.rgb[static_cast<std::size_t>(y * screen.width + x)];
            const int red = int(pixel >> 16 & 0xff), green = int(pixel >> 8 & 0xff), blue = int(pixel & 0xff);
            const int most = std::max({red, green, blue}), least = std::min({red, green, blue});
            ++counts.pixels;
            // Light pixels must be near grey: (255,240,230) counts, with least 230 and spread 25,
            // but (255,200,120) does not.
            if (least >= 200 && most - least <= 30) ++counts.light;
            if (most <= 60) ++counts.dark;
            if (most - least > 150) ++counts.saturated;
        }
    return counts;
}

ScreenRect partOf(const ScreenRect& window, const WindowLook::Part& part) {
    // The casts truncate: a 640-wide window with left share 0.25 and width share 0.1 gives x+160
    // and a width of 64.
    return {window.x + static_cast<int>(window.width * part.left), window.y + static_cast<int>(window.height * part.top),
            static_cast<int>(window.width * part.width), static_cast<int>(window.height * part.height)};
}

}  // namespace

std::string missingFromLook(const ScreenPixels& screen, const ScreenRect& window, const WindowLook& look) {
    std::string missing;
    const PixelCounts whole = countPixels(screen, window);
    const int ground = look.darkGround ? whole.dark : whole.light;
    // The ground must cover at least half: with 1000 pixels, 499 fails (998 < 1000) and 500
    // passes. An empty rectangle always fails.
    if (whole.pixels == 0 || ground * 2 < whole.pixels)
        missing += std::string(look.name) + ": its " + (look.darkGround ? "dark" : "light") + " ground covers " +
                   std::to_string(ground) + " of " + std::to_string(whole.pixels) + " pixels; ";
    for (const WindowLook::Part& part : look.parts) {
        const PixelCounts counts = countPixels(screen, partOf(window, part));
        // On-ground ink is whatever contrasts with the ground: light pixels on a dark ground, dark
        // pixels on a light one.
        const int drawn = part.ink == WindowLook::Ink::picture ? counts.saturated : look.darkGround ? counts.light : counts.dark;
        if (drawn < part.atLeast)
            missing += std::string(look.name) + ": " + part.name + " shows " + std::to_string(drawn) + " drawn pixels, " +
                       std::to_string(part.atLeast) + " wanted; ";
    }
    return missing;
}

}  // namespace cinebrook::testing
