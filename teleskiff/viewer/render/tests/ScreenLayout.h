#pragma once

#include "ChannelImage.h"
#include "SkiffScreen.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <ostream>

namespace teleskiff {

// A framebuffer pixel's place.
struct PixelPosition {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPosition&) const = default;
};

// A pixel layout the engine leaves in the framebuffer, with the shader code it comes with and
// how closely the screen must show it: `shownMaxima` is the scale on which the screen's colours
// are compared, within `tolerance` steps.
struct ScreenLayout {
    const char* name;
    std::uint8_t bytesPerPixel;
    std::uint32_t shader;
    ChannelImage::Pixel maxima;
    std::array<std::uint8_t, 3> shifts;  // red, green, blue
    ChannelImage::Pixel shownMaxima;
    unsigned tolerance;

    std::uint32_t pixel(const ChannelImage::Pixel& channels) const;
    ChannelImage::Pixel channels(std::uint32_t pixel) const;

    // The layouts: 32-bit with red at 16, green at 8, blue at 0; 32-bit the other way round
    // (through the swizzle shader); 16-bit 5-5-5 (no shader); 16-bit 5-6-5 (its shader, whose
    // green is one five-bit step off at most).
    static const ScreenLayout rgb32;
    static const ScreenLayout bgr32;
    static const ScreenLayout rgb555;
    static const ScreenLayout rgb565;

    // Sizes the framebuffer in this layout (with its shader code).
    bool resize(SkiffScreen& screen, std::uint16_t width, std::uint16_t height) const;
    // Writes a picture of many colours, every tile changed, as the read loop would.
    void paintPattern(SkiffScreen& screen) const;
    // Writes smooth gradients (for scaled frames, where neighbouring pixels blend).
    void paintGradients(SkiffScreen& screen) const;
    // Writes each pixel's own position as its colour (layouts of eight bits per channel, screens
    // up to 4096 x 4096): what a frame shows at a point says which framebuffer pixel it is.
    void paintPositions(SkiffScreen& screen) const;
    static ChannelImage::Pixel positionColour(std::uint32_t x, std::uint32_t y);
    static PixelPosition positionShownBy(const ChannelImage::Pixel& shown);
    // The same picture as an image (for a server's screen).
    static ChannelImage positionPicture(std::uint32_t width, std::uint32_t height);
    // What the screen must show for the framebuffer now, on the `shownMaxima` scale.
    ChannelImage expectedScreen(SkiffScreen& screen) const;
};

void PrintTo(const ScreenLayout& layout, std::ostream* stream);
void PrintTo(const PixelPosition& position, std::ostream* stream);
void PrintTo(const ScreenLayout* layout, std::ostream* stream);

// The channels of a frame read back from the view or the X server.
ChannelImage channelsOf(const QImage& frame);

// The image between its four pixels nearest to (u, v), as linear filtering samples it: pixel
// centres at whole numbers, the edges carried on.
ChannelImage::Pixel linearSample(const ChannelImage& image, double u, double v);

// CPU reference of a scaled frame: each window pixel's centre mapped into the framebuffer and
// sampled there linearly.
ChannelImage scaledReference(const ChannelImage& framebuffer, int width, int height);

}  // namespace teleskiff
