/*
 * Captures the whole root window of a named X display through Xlib into ScreenPixels, one word per
 * pixel in row order with the top byte cleared. Those pixels can then be counted by a test or
 * written out as a binary PPM.
 */
#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <fstream>
#include <memory>

namespace cinebrook::testing {

int ScreenPixels::count(const std::function<bool(std::uint32_t)>& test) const {
    return static_cast<int>(std::count_if(rgb.begin(), rgb.end(), test));
}

bool ScreenPixels::savePpm(const std::filesystem::path& path) const {
    std::ofstream file(path, std::ios::binary);
    // A binary PPM is a text header giving the size and 255 as the largest sample, followed by
    // three bytes per pixel.
    file << "P6\n" << width << ' ' << height << "\n255\n";
    for (std::uint32_t pixel : rgb) {
        // Bits 16 to 23 are written first, then bits 8 to 15, then bits 0 to 7.
        const char bytes[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel)};
        file.write(bytes, 3);
    }
    // Returns false when the file could not be opened or any write failed.
    return static_cast<bool>(file);
}

std::optional<ScreenPixels> grabScreen(const std::string& displayName) {
    // XCloseDisplay runs on every return once a display has opened.
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(displayName.c_str()), XCloseDisplay);
    if (!display) return std::nullopt;
    const Window root = DefaultRootWindow(display.get());
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display.get(), root, &attributes)) return std::nullopt;
    const auto destroyImage = [](XImage* image) { XDestroyImage(image); };
    const std::unique_ptr<XImage, decltype(destroyImage)> image(
        XGetImage(display.get(), root, 0, 0, static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height),
                  AllPlanes, ZPixmap),
        destroyImage);
    if (!image) return std::nullopt;
    ScreenPixels pixels;
    pixels.width = attributes.width;
    pixels.height = attributes.height;
    pixels.rgb.reserve(static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height));
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            pixels.rgb.push_back(static_cast<std::uint32_t>(XGetPixel(image.get(), x, y)) & 0xffffffu);
    return pixels;
}

}  // namespace cinebrook::testing
