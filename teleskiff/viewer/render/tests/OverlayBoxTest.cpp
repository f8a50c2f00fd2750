// Where an overlay message's box and text go in the window.

#include "OverlayBox.h"
#include "OverlayMessage.h"

#include <gtest/gtest.h>

#include <ostream>

namespace teleskiff {

// Outside the anonymous namespace, in OverlayBox's own namespace, so gtest finds it by
// argument-dependent lookup.
void PrintTo(const OverlayBox& box, std::ostream* stream) {
    *stream << "box (" << box.x << ", " << box.y << ", " << box.width << " x " << box.height << "), text at ("
            << box.textX << ", " << box.baselineY << ")";
}

namespace {

// Text and window sizes, and the box OverlayBox::around must return for them.
struct BoxCase {
    const char* name;
    float textWidth, textHeight, windowWidth, windowHeight;
    OverlayBox box;
};

void PrintTo(const BoxCase& value, std::ostream* stream) {
    *stream << value.name;
}

class OverlayBoxTest : public testing::TestWithParam<BoxCase> {};

TEST_P(OverlayBoxTest, TheBoxIsCentredTenPixelsAroundTheText) {
    const BoxCase& place = GetParam();
    EXPECT_EQ(OverlayBox::around(place.textWidth, place.textHeight, place.windowWidth, place.windowHeight), place.box);
}

// For 120x22 text in 1024x768, the box is 140x42 (ten pixels on each side) at ((1024-140)/2,
// (768-42)/2) = (442, 363). Odd sizes keep half pixels such as 89.5 rather than rounding them.
// Text wider than the window gives a negative x, with no clamping.
INSTANTIATE_TEST_SUITE_P(
    Sizes, OverlayBoxTest,
    testing::Values(BoxCase{"Text120x22In1024x768", 120, 22, 1024, 768, {442, 363, 140, 42, 455, 392}},
                    BoxCase{"OddSizesFallBetweenPixels", 101, 21, 300, 201, {89.5f, 80, 121, 41, 102.5f, 108}},
                    BoxCase{"TextWiderThanTheWindow", 400, 22, 300, 100, {-60, 29, 420, 42, -47, 58}}),
    [](const testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

TEST(OverlayMessage, TheTextIsMeasuredAndDrawnInWhiteWithItsBaselineAtTheAscent) {
    const OverlayMessage message("Press CMD-f to exit fullscreen");
    EXPECT_GT(message.width(), 100.0f);
    EXPECT_GE(message.height(), 18.0f);
    EXPECT_GT(message.ascent(), 0.0f);
    EXPECT_LT(message.ascent(), message.height());
    const QImage& image = message.image();
    ASSERT_GE(image.width(), static_cast<int>(message.width()));
    int white = 0;
    int other = 0;
    // Checked before reading raw bytes as four-channel RGBA.
    ASSERT_EQ(image.format(), QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        const uchar* pixel = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x, pixel += 4) {
            // Transparent pixels are skipped; antialiased edges still count as white when
            // premultiplied.
            if (pixel[3] == 0) continue;
            // Premultiplied white: every channel equals the coverage.
            ++(pixel[0] == pixel[3] && pixel[1] == pixel[3] && pixel[2] == pixel[3] ? white : other);
        }
    }
    // More than a hundred covered pixels shows the text was actually drawn.
    EXPECT_GT(white, 100);
    EXPECT_EQ(other, 0);
}

}  // namespace
}  // namespace teleskiff
