// Smart zoom's mapping without graphics: whether a window zooms, the inner rectangle's size, its
// place as the pointer moves (centred or panning), and what each step announces.

#include "SmartZoom.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace teleskiff {

void PrintTo(const SmartZoom::Mapping& mapping, std::ostream* stream) {
    *stream << "(e " << mapping.ex << ", " << mapping.ey << "; z " << mapping.zx << ", " << mapping.zy << ")";
}

namespace {

using Point = SmartZoom::Point;
using Mapping = SmartZoom::Mapping;

// One pointer location (origin at the window's bottom left) and what it announces: nothing when
// the inner rectangle stays where it was.
struct PointerStep {
    Point location;
    std::optional<Mapping> announced;
};

struct MappingCase {
    const char* name;
    float windowWidth;
    float windowHeight;
    float screenWidth;
    float screenHeight;
    bool allowed;  // preference on, frame-buffer objects, focus
    bool panning;
    std::int32_t haszoom;
    float zw;
    float zh;
    SmartZoom::Announcement setupAnnounces;  // nothing: no zoom
    std::vector<PointerStep> steps;
};

void PrintTo(const MappingCase& value, std::ostream* stream) {
    *stream << value.name;
}

class SmartZoomMappingTest : public testing::TestWithParam<MappingCase> {};

TEST_P(SmartZoomMappingTest, SetUpAndPointerMovesAnnounceTheMapping) {
    const MappingCase& c = GetParam();
    SmartZoom zoom;
    const SmartZoom::Announcement announced =
        zoom.setup({0, 0, c.windowWidth, c.windowHeight}, c.screenWidth, c.screenHeight, c.allowed);
    EXPECT_EQ(announced, c.setupAnnounces);
    EXPECT_EQ(zoom.haszoom(), c.haszoom);
    if (c.haszoom == 0) return;
    EXPECT_EQ(zoom.zoomrectangle().width, c.zw);
    EXPECT_EQ(zoom.zoomrectangle().height, c.zh);
    for (const PointerStep& step : c.steps) {
        SCOPED_TRACE(testing::Message() << "pointer at " << step.location.x << ", " << step.location.y);
        EXPECT_EQ(zoom.mouseLocationChanged(step.location, c.panning), step.announced);
        // Whatever was announced last is what the window shows.
        const SmartZoom::Rectangle& shown = zoom.zoomrectangle();
        EXPECT_GE(zoom.ew().x, 0);
        EXPECT_GE(zoom.ew().y, 0);
        EXPECT_LE(zoom.ew().x + shown.width, c.windowWidth);
        EXPECT_LE(zoom.ew().y + shown.height, c.windowHeight);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SmartZoomMappingTest,
    testing::Values(
        // The inner rectangle starts at the bottom left, showing the framebuffer's bottom left.
        MappingCase{"FirstPlacementAtTheBottomLeft", 1000, 750, 1600, 1200, true, false, 3, 625, 468,
                    Mapping{0, 282, 0, 732}, {}},
        MappingCase{"CentredOnThePointer", 1000, 750, 1600, 1200, true, false, 3, 625, 468, Mapping{0, 282, 0, 732},
                    {{{500, 375}, Mapping{187, 141, 486, 366}}}},
        // Middle part x 125..500, y 375..657 of the first placement: the pointer moves in it freely;
        // right of it the rectangle follows (e.x 700 - 625 + 125); then 10 pixels left of the new
        // middle part (325) moves it 10 pixels left.
        MappingCase{"PanningPushesTheRectangleOnlyFromOutsideItsMiddlePart", 1000, 750, 1600, 1200, true, true, 3,
                    625, 468, Mapping{0, 282, 0, 732},
                    {{{300, 250}, std::nullopt},
                     {{125, 375}, std::nullopt},
                     {{700, 250}, Mapping{200, 282, 520, 732}},
                     {{315, 250}, Mapping{190, 282, 494, 732}},
                     {{499, 93}, std::nullopt}}},
        MappingCase{"ANarrowWindowGetsSixtyPercent", 500, 750, 1600, 1200, true, false, 3, 300, 468,
                    Mapping{0, 282, 0, 732}, {{{250, 375}, Mapping{100, 141, 650, 366}}}},
        // Outside at the bottom left: where the first placement already is, so nothing changes.
        // Outside at the top right: the zoom rectangle ends at the framebuffer's right edge
        // (975 + 625 = 1600) and starts at its top.
        MappingCase{"APointerOutsideCountsAtTheNearestEdge", 1000, 750, 1600, 1200, true, false, 3, 625, 468,
                    Mapping{0, 282, 0, 732},
                    {{{-50, -80}, std::nullopt}, {{2000, 900}, Mapping{375, 0, 975, 0}}}},
        MappingCase{"PanningAtTheEdgesStopsThere", 1000, 750, 1600, 1200, true, true, 3, 625, 468,
                    Mapping{0, 282, 0, 732},
                    {{{5000, 5000}, Mapping{375, 0, 975, 0}}, {{-5000, -5000}, Mapping{0, 282, 0, 732}}}},
        // Only the width zooms: the inner rectangle spans the window's height.
        MappingCase{"OnlyTheWiderDirectionZooms", 1000, 750, 1600, 600, true, false, 1, 625, 750,
                    Mapping{0, 0, 0, 0}, {{{500, 375}, Mapping{187, 0, 486, 0}}}},
        MappingCase{"OnlyTheTallerDirectionZooms", 1000, 750, 800, 1200, true, false, 2, 1000, 468,
                    Mapping{0, 282, 0, 732}, {{{500, 375}, Mapping{0, 141, 0, 366}}}},
        MappingCase{"AWindowAsLargeAsTheFramebufferShowsNoZoom", 1600, 1200, 1600, 1200, true, false, 0, 0, 0,
                    std::nullopt, {}},
        MappingCase{"NotAllowedShowsNoZoom", 1000, 750, 1600, 1200, false, false, 0, 0, 0, std::nullopt, {}},
        MappingCase{"AWindowWithNoWidthShowsNoZoom", 0, 750, 1600, 1200, true, false, 0, 0, 0, std::nullopt, {}},
        MappingCase{"AWindowWithNoHeightShowsNoZoom", 1000, 0, 1600, 1200, true, false, 0, 0, 0, std::nullopt, {}}),
    [](const testing::TestParamInfo<MappingCase>& info) { return info.param.name; });

// Setting up again after a zoom ended (focus back, preference on again) places the rectangle
// afresh and announces it, even where it was before.
TEST(SmartZoomTest, EachSetUpAnnouncesAgain) {
    SmartZoom zoom;
    const SmartZoom::Rectangle window{0, 0, 1000, 750};
    ASSERT_EQ(zoom.setup(window, 1600, 1200, true), (Mapping{0, 282, 0, 732}));
    EXPECT_EQ(zoom.setup(window, 1600, 1200, false), std::nullopt);
    EXPECT_EQ(zoom.haszoom(), 0);
    EXPECT_EQ(zoom.setup(window, 1600, 1200, true), (Mapping{0, 282, 0, 732}));
}

// The border's mesh: the edge points carry the inner rectangle's corners onto the window's
// edges, and the overview texels of the inner corners are the zoom rectangle's corners scaled
// down, upside down.
TEST(SmartZoomTest, TheMeshJoinsTheInnerRectangleToTheWindowAndItsOverview) {
    SmartZoom zoom;
    zoom.setup({0, 0, 1000, 750}, 1600, 1200, true);
    ASSERT_TRUE(zoom.mouseLocationChanged(Point{500, 375}, false));
    const SmartZoom::Mesh& w = zoom.windowPoints();
    EXPECT_EQ(w.e, (Point{187, 141}));
    EXPECT_EQ(w.g, (Point{187 + 625, 141 + 468}));
    EXPECT_EQ(w.abf, (Point{w.f.x, 0}));
    EXPECT_EQ(w.bcg, (Point{1000, w.g.y}));
    EXPECT_EQ(w.cdh, (Point{w.h.x, 750}));
    EXPECT_EQ(w.dae, (Point{0, w.e.y}));
    const SmartZoom::Mesh& t = zoom.texelPoints();
    EXPECT_EQ(t.a, (Point{0, 750}));
    EXPECT_EQ(t.c, (Point{1000, 0}));
    EXPECT_FLOAT_EQ(t.e.x, 486 * 0.625f);
    EXPECT_FLOAT_EQ(t.e.y, 750 - 366 * 0.625f);
    EXPECT_FLOAT_EQ(t.g.x, (486 + 625) * 0.625f);
    EXPECT_FLOAT_EQ(t.g.y, 750 - (366 + 468) * 0.625f);
    EXPECT_EQ(t.bcf, (Point{1000, t.f.y}));
    EXPECT_EQ(t.cdg, (Point{t.g.x, 0}));
}

}  // namespace
}  // namespace teleskiff
