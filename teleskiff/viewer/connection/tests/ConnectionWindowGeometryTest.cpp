// The connection window's arithmetic: where the windowed form goes, how a live resize is bounded,
// and what the preset sizes give.

#include "ConnectionController.h"
#include "ConnectionWindowGeometry.h"

#include <gtest/gtest.h>

#include <ostream>

namespace teleskiff {

// Lets gtest print a Size as "width x height" in failure messages; argument lookup finds it
// because Size belongs to a class in this namespace.
void PrintTo(const ConnectionWindowGeometry::Size& size, std::ostream* out) {
    *out << size.width << " x " << size.height;
}

namespace {

using Geometry = ConnectionWindowGeometry;
using Size = Geometry::Size;
using Preset = SkiffWindowDelegate::PresetSize;

// A 1920 x 1080 screen at the origin, shared by the placement and move cases.
const QRect screen1080(0, 0, 1920, 1080);

struct PlacementCase {
    const char* name;
    QRect screen;
    Size framebuffer;
    QRect content;
};

// Prints only the row's name, so a failing parameter shows its description instead of raw bytes.
void PrintTo(const PlacementCase& value, std::ostream* out) { *out << value.name; }

class WindowedPlacementTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(WindowedPlacementTest, PutsTheContentFiftyPointsFromTheLowerLeftCornerCappedByTheScreen) {
    EXPECT_EQ(Geometry::windowedContentRect(GetParam().screen, GetParam().framebuffer), GetParam().content);
}

// The rows follow x = screen left + 50 and y = screen bottom − 50 − height, with each side capped
// by the screen: 800 x 600 gives y = 1080 − 50 − 600 = 430; 2560 x 1600 caps to 1920 x 1080,
// giving y = −50; the offset screen gives x = 1920 + 50 = 1970 and y = 1024 − 50 − 480 = 494.
// Names are indices because gtest takes only letters, digits and underscores in test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowedPlacementTest,
    testing::Values(PlacementCase{"framebuffer smaller than the screen", screen1080, {800, 600}, {50, 430, 800, 600}},
                    PlacementCase{"framebuffer larger than the screen", screen1080, {2560, 1600}, {50, -50, 1920, 1080}},
                    PlacementCase{"only wider", screen1080, {2000, 500}, {50, 530, 1920, 500}},
                    PlacementCase{"screen not at the origin", QRect(1920, 0, 1280, 1024), {640, 480}, {1970, 494, 640, 480}}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::to_string(info.index); });

// Going by the rows, a resize lists the proposed frame, the decorations, the maximum viewport, the
// framebuffer, then Shift and Control.
struct LiveResizeCase {
    const char* name;
    Geometry::LiveResize resize;
    Size frame;
};

void PrintTo(const LiveResizeCase& value, std::ostream* out) { *out << value.name; }

class LiveResizeTest : public testing::TestWithParam<LiveResizeCase> {};

// Single-precision arithmetic lands a hair beside whole numbers (847.99994 for 848); the window
// takes the size in whole pixels.
TEST_P(LiveResizeTest, BoundsTheProposedFrame) {
    const Size frame = Geometry::boundedFrameSize(GetParam().resize);
    EXPECT_NEAR(frame.width, GetParam().frame.width, 0.001);
    EXPECT_NEAR(frame.height, GetParam().frame.height, 0.001);
}

// Decorations are the frame's extra size over the content: none, or a 24-point menu bar on the
// height.
constexpr Size noDecorations{0, 0};
constexpr Size menuBar{0, 24};
constexpr Size wideViewport{2048, 2048};
constexpr Size xga{1024, 768};

// Shift moves the content to the nearest point on height = 0.75 × width: w = (800 + 0.75 × 700) /
// 1.5625 = 848, h = 636, and the menu bar adds 24 to the frame's height. Control snaps the side
// nearer a multiple of the framebuffer: 1500 is 476 from 1024 while 800 is 32 from 768, so the
// height becomes 768. At least one framebuffer and 50 wide hold, and a snapped side may pass the
// viewport. With no modifier, only the viewport caps the content: 2048 + 24 = 2072.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveResizeTest,
    testing::Values(
        LiveResizeCase{"Shift keeps the aspect at the nearest point",
                       {{800, 700}, noDecorations, wideViewport, xga, true, false},
                       {848, 636}},
        LiveResizeCase{"Shift with the menu bar measured on the content",
                       {{800, 724}, menuBar, wideViewport, xga, true, false},
                       {848, 660}},
        LiveResizeCase{"Shift wins over Control", {{800, 700}, noDecorations, wideViewport, xga, true, true}, {848, 636}},
        LiveResizeCase{"Shift never narrower than 50", {{10, 10}, noDecorations, wideViewport, xga, true, false}, {50, 37.5F}},
        LiveResizeCase{"Shift keeps the aspect inside the maximum height",
                       {{2000, 1900}, noDecorations, {2048, 1000}, xga, true, false},
                       {1000 / 0.75F, 1000}},
        LiveResizeCase{"Control snaps the height when the width is farther from a multiple",
                       {{1500, 800}, noDecorations, wideViewport, xga, false, true},
                       {1500, 768}},
        LiveResizeCase{"Control snaps the width on a tie", {{1024, 800}, noDecorations, wideViewport, xga, false, true}, {1024, 800}},
        LiveResizeCase{"Control snaps to two framebuffers", {{2000, 1000}, noDecorations, {4096, 4096}, xga, false, true}, {2048, 1000}},
        LiveResizeCase{"Control's snapped side passes the maximum viewport",
                       {{1900, 1150}, noDecorations, {1700, 1700}, xga, false, true},
                       {2048, 1150}},
        LiveResizeCase{"Control never below one framebuffer", {{700, 1150}, noDecorations, wideViewport, xga, false, true}, {1024, 1150}},
        LiveResizeCase{"Control never narrower than 50 when the height snaps",
                       {{20, 760}, noDecorations, wideViewport, {1024, 768}, false, true},
                       {50, 768}},
        LiveResizeCase{"a framebuffer under 10 wide ignores Shift", {{800, 700}, noDecorations, wideViewport, {9, 768}, true, false}, {800, 700}},
        LiveResizeCase{"a framebuffer under 10 high ignores Control", {{800, 700}, noDecorations, wideViewport, {1024, 9}, false, true}, {800, 700}},
        LiveResizeCase{"no modifier: no lower bound", {{20, 5}, menuBar, wideViewport, xga, false, false}, {20, 5}},
        LiveResizeCase{"no modifier: the maximum viewport bounds the content",
                       {{3000, 2500}, menuBar, wideViewport, xga, false, false},
                       {2048, 2072}},
        LiveResizeCase{"the maximum before the renderer's set-up",
                       {{1920, 1104}, menuBar, ConnectionController::initialMaximumViewport, {1920, 1080}, false, false},
                       {1024, 1048}}),
    [](const testing::TestParamInfo<LiveResizeCase>& info) { return std::to_string(info.index); });

// A preset row: framebuffer, preset, the screen's available height, the maximum viewport, and the
// content size expected.
struct PresetCase {
    const char* name;
    Size framebuffer;
    Preset preset;
    float availableHeight;
    Size maximumViewport;
    Size content;
};

void PrintTo(const PresetCase& value, std::ostream* out) { *out << value.name; }

class PresetSizeTest : public testing::TestWithParam<PresetCase> {};

TEST_P(PresetSizeTest, ScalesTheFramebufferWithinTheScreenAndTheViewport) {
    const PresetCase& preset = GetParam();
    EXPECT_EQ(Geometry::presetContentSize(preset.framebuffer, preset.preset, preset.availableHeight, preset.maximumViewport),
              preset.content);
}

// Doubling 1024 x 768 gives 2048 x 1536; an available height of 1032 scales both sides, to 1376 x
// 1032. The viewport instead caps each side on its own, 1800 x 1400, and half of 4096 x 1024, 2048
// x 512, drops to 1024 x 512. A tall 800 x 2000 halves to 400 x 1000, then scales to 320 x 800.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresetSizeTest,
    testing::Values(PresetCase{"half", xga, Preset::half, 1000, wideViewport, {512, 384}},
                    PresetCase{"actual", xga, Preset::actual, 1000, wideViewport, {1024, 768}},
                    PresetCase{"double, lowered to the available height with the width alike",
                               xga, Preset::doubled, 1032, wideViewport, {1376, 1032}},
                    PresetCase{"double, bounded by the maximum viewport", xga, Preset::doubled, 3000, {1800, 1400}, {1800, 1400}},
                    PresetCase{"half of a tall framebuffer, lowered", {800, 2000}, Preset::half, 800, wideViewport, {320, 800}},
                    PresetCase{"half, bounded by the viewport before the renderer's set-up",
                               {4096, 1024}, Preset::half, 1000, ConnectionController::initialMaximumViewport, {1024, 512}}),
    [](const testing::TestParamInfo<PresetCase>& info) { return std::to_string(info.index); });

TEST(PresetFrameTest, KeepsTheLeftAndTopEdgesAndAddsTheDecorations) {
    // The left and top edges stay at 70, 90; the height is 384 content plus 24 of menu bar, 408.
    EXPECT_EQ(Geometry::presetFrame(QRect(70, 90, 1024, 792), {512, 384}, menuBar), QRect(70, 90, 512, 408));
}

struct MoveCase {
    const char* name;
    QRect frame;
    QRect available;
    QRect moved;
};

void PrintTo(const MoveCase& value, std::ostream* out) { *out << value.name; }

class MovedIntoTest : public testing::TestWithParam<MoveCase> {};

TEST_P(MovedIntoTest, TheFrameLiesWithinTheAvailableAreaAtItsOwnSize) {
    EXPECT_EQ(Geometry::movedInto(GetParam().frame, GetParam().available), GetParam().moved);
}

// A 1600 x 1000 screen whose top 24 points a panel takes.
constexpr QRect panelled(0, 24, 1600, 976);

// A frame only moves as far as it overhangs: 1200 + 600 passes 1600 by 200, so x becomes 1000; 790
// + 504 passes 1080 by 214, so y becomes 576. A frame larger than the area goes to its top-left
// corner, 0, 24.
INSTANTIATE_TEST_SUITE_P(
    Cases, MovedIntoTest,
    testing::Values(MoveCase{"inside already: stays", QRect(50, 131, 640, 504), panelled, QRect(50, 131, 640, 504)},
                    MoveCase{"double size past the bottom: up", QRect(50, 131, 1570, 976), panelled, QRect(30, 24, 1570, 976)},
                    MoveCase{"past the right edge: left", QRect(1200, 100, 600, 400), panelled, QRect(1000, 100, 600, 400)},
                    MoveCase{"above and left of the area: down and right", QRect(-40, 0, 300, 200), panelled,
                             QRect(0, 24, 300, 200)},
                    MoveCase{"longer than the area: at its top-left", QRect(300, 300, 1800, 1100), panelled,
                             QRect(0, 24, 1800, 1100)},
                    MoveCase{"over the bottom: up by the overhang", QRect(50, 790, 640, 504), screen1080,
                             QRect(50, 576, 640, 504)},
                    MoveCase{"exactly the screen: stays", QRect(0, 0, 1920, 1080), screen1080, QRect(0, 0, 1920, 1080)}),
    [](const testing::TestParamInfo<MoveCase>& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace teleskiff
