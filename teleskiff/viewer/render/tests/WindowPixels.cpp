/*
 * Copies a window's pixels from the X server for a test, starting at the window's top-left corner,
 * into a ChannelImage in row order. Each channel is cut out of the pixel value with the image's
 * own colour mask and shifted down to bit 0. Each channel's maximum is its mask shifted the same
 * way. When the X11 display or XGetImage is unavailable, the image is returned empty.
 */
#include "WindowPixels.h"

#include <QGuiApplication>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace teleskiff {

namespace {

// Counts trailing zero bits, e.g. 0xff00 gives 8; a zero mask gives 0.
int lowestBit(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

ChannelImage windowPixels(QWidget& window, int width, int height) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    ChannelImage pixels;
    if (display == nullptr) return pixels;
    XImage* image = XGetImage(display, static_cast<Window>(window.winId()), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    pixels.width = static_cast<std::size_t>(width);
    pixels.height = static_cast<std::size_t>(height);
    const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
    for (std::size_t channel = 0; channel < 3; ++channel)
        pixels.maxima[channel] = static_cast<std::uint16_t>(masks[channel] >> lowestBit(masks[channel]));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long value = XGetPixel(image, x, y);
            ChannelImage::Pixel pixel{};
            for (std::size_t channel = 0; channel < 3; ++channel)
                pixel[channel] = static_cast<std::uint16_t>((value & masks[channel]) >> lowestBit(masks[channel]));
            // Pixels go in row by row, so a pixel's index is y × width + x.
            pixels.pixels.push_back(pixel);
        }
    }
    XDestroyImage(image);
    return pixels;
}

}  // namespace teleskiff
