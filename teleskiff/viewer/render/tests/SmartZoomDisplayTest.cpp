// Smart zoom drawn under Mesa: the inner rectangle pixel for pixel, the border from the overview,
// the three border styles, no zoom without frame-buffer objects, and the zoom following the
// preference and the focus.

#include "EventLoopWait.h"
#include "ImageComparison.h"
#include "ReadLoopWriter.h"
#include "SmartZoomFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace teleskiff {
namespace {

// haszoom is the value the zoom must report; in the cases below 3 goes with both directions, 1
// with only the width and 2 with only the height.
struct InnerCase {
    const char* name;
    const ScreenLayout* layout;
    std::uint16_t framebufferWidth;
    std::uint16_t framebufferHeight;
    int haszoom;
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const InnerCase& value, std::ostream* stream) {
    *stream << value.name;
}

class SmartZoomInnerRectangleTest : public SmartZoomFixture, public testing::WithParamInterface<InnerCase> {};

TEST_P(SmartZoomInnerRectangleTest, EveryPixelOfTheInnerRectangleIsTheFramebufferPixelItMaps) {
    const InnerCase& c = GetParam();
    ASSERT_TRUE(startShowing(*c.layout, c.framebufferWidth, c.framebufferHeight));
    c.layout->paintPositions(*screen_);
    // The zoom follows the pointer only while the window has the focus, so focus comes before the
    // pointer.
    focus();
    pointAt(600, 300);
    ASSERT_TRUE(announcedZoom());
    EXPECT_EQ(renderer_->smartZoom().haszoom(), c.haszoom);
    std::string mismatch;
    // Frames are polled until the inner rectangle matches; the last mismatch is kept for the
    // failure message.
    EXPECT_TRUE(platform::spinEventLoopUntil([&] {
        mismatch = innerRectangleMismatch(frame());
        return mismatch.empty();
    })) << mismatch;
}

// The 32-bit layout the other way round goes through the swizzle shader with nearest filtering,
// so a scaled direction shows whole framebuffer pixels too.
INSTANTIATE_TEST_SUITE_P(
    Framebuffers, SmartZoomInnerRectangleTest,
    testing::Values(InnerCase{"BothDirections", &ScreenLayout::rgb32, 1600, 1200, 3},
                    InnerCase{"BothDirectionsThroughTheShader", &ScreenLayout::bgr32, 1600, 1200, 3},
                    InnerCase{"OnlyTheWidth", &ScreenLayout::bgr32, 1600, 600, 1},
                    InnerCase{"OnlyTheHeight", &ScreenLayout::bgr32, 800, 1200, 2}),
    [](const testing::TestParamInfo<InnerCase>& info) { return info.param.name; });

class SmartZoomDisplayTest : public SmartZoomFixture {
protected:
    // The overview texture as the window would show it, top row first.
    ChannelImage overview() {
        QOpenGLFunctions_2_1& gl = viewFunctions();
        // Four bytes per RGBA8888 pixel make each row a multiple of 4, so a pack alignment of 4
        // adds no padding to what glGetTexImage writes.
        QImage image(windowWidth, windowHeight, QImage::Format_RGBA8888);
        gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, renderer_->overviewTexture());
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl.glGetTexImage(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
        // glGetTexImage writes the bottom row first, so the image is flipped to put the top row
        // first.
        return channelsOf(image.mirrored());
    }

    // Where a border pixel's centre lies in the overview, one direction at a time: the border
    // before the inner rectangle shows the overview before the zoom rectangle, the border after
    // it the overview after it.
    static double overviewPlace(double at, float inner, float innerSize, float zoom, float zoomSize, float window,
                                float scale) {
        // A piecewise linear map: before the inner rectangle, across it, and after it. With inner
        // 100, innerSize 200, zoom 50, zoomSize 200, scale 0.5 and window 600, the zoom spans 25
        // to 125 in the overview, and at 50 maps to 12.5, at 150 to 50, and at 400 to 125 +
        // 100/300 * 475 = 283.3.
        const double innerEnd = inner + innerSize;
        const double zoomStart = zoom * scale;
        const double zoomEnd = (zoom + zoomSize) * scale;
        if (at < inner) return at / inner * zoomStart;
        if (at < innerEnd) return zoomStart + (at - inner) / innerSize * (zoomEnd - zoomStart);
        return zoomEnd + (at - innerEnd) / (window - innerEnd) * (window - zoomEnd);
    }

    // The first border pixel that does not show the overview where the border maps it.
    std::string borderMismatch(const ChannelImage& shown, const ChannelImage& overviewImage, unsigned tolerance) {
        // As these tests read it, the announced rectangle's x and y say where the inner rectangle
        // lies in the window, and its width and height say where it starts in the framebuffer.
        const RectangleValue zoom = *announcedZoom();
        const SmartZoom::Rectangle& inner = renderer_->smartZoom().zoomrectangle();
        const float scaleX = static_cast<float>(windowWidth) / framebufferWidth;
        const float scaleY = static_cast<float>(windowHeight) / framebufferHeight;
        for (std::size_t y = 0; y < shown.height; ++y) {
            for (std::size_t x = 0; x < shown.width; ++x) {
                // The inner rectangle is skipped; innerRectangleMismatch checks it.
                const bool insideX = x >= zoom.x && x < zoom.x + inner.width;
                const bool insideY = y >= zoom.y && y < zoom.y + inner.height;
                if (insideX && insideY) continue;
                // The pixel's centre, x + 0.5, is what the border maps into the overview.
                const double u = overviewPlace(static_cast<double>(x) + 0.5, zoom.x, inner.width, zoom.width,
                                               inner.width, windowWidth, scaleX);
                const double v = overviewPlace(static_cast<double>(y) + 0.5, zoom.y, inner.height, zoom.height,
                                               inner.height, windowHeight, scaleY);
                // The 0.5 shift turns centre coordinates into pixel indices, so an overview place
                // of 0.5 samples pixel 0 alone.
                const ChannelImage::Pixel expected = linearSample(overviewImage, u - 0.5, v - 0.5);
                const ChannelImage::Pixel& seen = shown.at(x, y);
                bool close = true;
                for (std::size_t channel = 0; channel < 3; ++channel)
                    close = close && static_cast<unsigned>(std::abs(seen[channel] - expected[channel])) <= tolerance;
                if (close) continue;
                std::ostringstream text;
                text << "window (" << x << ", " << y << ") shows " << seen[0] << "/" << seen[1] << "/" << seen[2]
                     << ", the overview at (" << u << ", " << v << ") " << expected[0] << "/" << expected[1] << "/"
                     << expected[2];
                // Only the first mismatch is reported.
                return text.str();
            }
        }
        // An empty string means every border pixel matched.
        return {};
    }

    // A plain frame: the whole framebuffer scaled to the window.
    bool showsPlainFrame(std::string& difference) {
        // Compared with a tolerance of 3 for the scaling.
        const ChannelImage expected =
            scaledReference(ScreenLayout::rgb32.expectedScreen(*screen_), windowWidth, windowHeight);
        return platform::spinEventLoopUntil([&] {
            const ImageComparison comparison(frame(), expected, 3);
            difference = comparison.description();
            return comparison.matches();
        });
    }

    // The inner rectangle shows the framebuffer's pixels exactly (gradients painted).
    bool showsZoomedPixels(std::string& difference) {
        const ChannelImage framebuffer = ScreenLayout::rgb32.expectedScreen(*screen_);
        return platform::spinEventLoopUntil([&] {
            const std::optional<RectangleValue> zoom = announcedZoom();
            // With no zoom announced yet there is nothing to compare, so the wait goes on.
            if (!zoom) return false;
            const SmartZoom::Rectangle& inner = renderer_->smartZoom().zoomrectangle();
            const auto width = static_cast<std::size_t>(inner.width);
            const auto height = static_cast<std::size_t>(inner.height);
            const ImageComparison comparison(
                frame().region(static_cast<std::size_t>(zoom->x), static_cast<std::size_t>(zoom->y), width, height),
                framebuffer.region(static_cast<std::size_t>(zoom->width), static_cast<std::size_t>(zoom->height),
                                   width, height),
                0);
            difference = comparison.description();
            return comparison.matches();
        });
    }
};

TEST_F(SmartZoomDisplayTest, TheFlatBorderShowsTheOverviewOfTheWholeFramebuffer) {
    ASSERT_TRUE(startShowing(ScreenLayout::rgb32));
    ScreenLayout::rgb32.paintGradients(*screen_);
    focus();
    pointAt(600, 300);
    ASSERT_TRUE(announcedZoom());
    const ChannelImage scaled =
        scaledReference(ScreenLayout::rgb32.expectedScreen(*screen_), windowWidth, windowHeight);
    std::string difference;
    ChannelImage shown;
    ChannelImage overviewImage;
    // The overview must first match the scaled framebuffer; the frame is read in the same poll, so
    // both come from the same moment.
    ASSERT_TRUE(platform::spinEventLoopUntil([&] {
        shown = frame();
        overviewImage = overview();
        const ImageComparison comparison(overviewImage, scaled, 3);
        difference = comparison.description();
        return comparison.matches();
    })) << "overview: " << difference;
    // The border is compared with the overview it was drawn from, with a tolerance of 2.
    EXPECT_EQ(borderMismatch(shown, overviewImage, 2), "");
}

// The border styles drawn over the same inner rectangle; with TELESKIFF_TEST_SCREENSHOTS naming
// a folder, each frame is saved there to be looked at.
struct StyleCase {
    const char* name;
    bool perspective;
    bool passepartout;
};

void PrintTo(const StyleCase& value, std::ostream* stream) {
    *stream << value.name;
}

// Light squares of 40 pixels with dark lines between them, numbered by colour: how the border
// squeezes the framebuffer shows at a glance.
void paintGrid(SkiffScreen& screen) {
    ReadLoopWriter writer(screen);
    writer.fillWith([](std::uint32_t x, std::uint32_t y) {
        // Every 40th column and row is a dark line.
        if (x % 40 == 0 || y % 40 == 0) return ScreenLayout::rgb32.pixel({30, 30, 30});
        // The red step is taken modulo 135 after multiplying: at x = 85 the square is 2, so red is
        // 126; at y = 210 the square is 5, so green is 140.
        return ScreenLayout::rgb32.pixel({static_cast<std::uint16_t>(120 + x / 40 * 3 % 135),
                                          static_cast<std::uint16_t>(120 + y / 40 * 4 % 135), 200});
    });
    writer.endMessage();
}

class SmartZoomBorderStyleTest : public SmartZoomFixture, public testing::WithParamInterface<StyleCase> {};

TEST_P(SmartZoomBorderStyleTest, NoBorderStyleDrawsOverTheInnerRectangle) {
    // Both preferences are set before the view starts, so the first frames already use the style.
    setPreference("smartzoomperspective", GetParam().perspective);
    setPreference("smartzoompassepartout", GetParam().passepartout);
    ASSERT_TRUE(startShowing(ScreenLayout::rgb32));
    ScreenLayout::rgb32.paintPositions(*screen_);
    focus();
    pointAt(600, 300);
    std::string mismatch;
    ChannelImage shown;
    EXPECT_TRUE(platform::spinEventLoopUntil([&] {
        shown = frame();
        mismatch = innerRectangleMismatch(shown);
        return mismatch.empty();
    })) << mismatch;
    // Screenshots are made only when the variable names a folder.
    if (const char* folder = std::getenv("TELESKIFF_TEST_SCREENSHOTS")) {
        paintGrid(*screen_);
        // One frame is let pass, so the saved frame comes after the grid was painted.
        view_->nextFrame();
        const QString file = QDir(folder).filePath(QString("smartzoom-%1.png").arg(GetParam().name));
        view_->nextFrame().convertToFormat(QImage::Format_RGB888).save(file);
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, SmartZoomBorderStyleTest,
                         testing::Values(StyleCase{"Flat", false, false}, StyleCase{"Perspective", true, false},
                                         StyleCase{"FlatWithPassepartout", false, true},
                                         StyleCase{"PerspectiveWithPassepartout", true, true}),
                         [](const testing::TestParamInfo<StyleCase>& info) { return info.param.name; });

TEST_F(SmartZoomDisplayTest, ThePassepartoutDarkensTheBorderMostAtTheWindowsEdges) {
    ASSERT_TRUE(startShowing(ScreenLayout::rgb32));
    ScreenLayout::rgb32.paintGradients(*screen_);
    focus();
    pointAt(500, 375);
    std::string difference;
    ASSERT_TRUE(showsZoomedPixels(difference)) << difference;
    const ChannelImage plain = frame();
    // A preference change places the inner rectangle afresh: the pointer brings it back.
    setPreference("smartzoompassepartout", true);
    pointAt(500, 375);
    ASSERT_TRUE(showsZoomedPixels(difference)) << difference;
    const ChannelImage shaded = frame();
    // Along the border's middle row, from the window's left edge (half dark) to the inner
    // rectangle (a fifth dark).
    const RectangleValue zoom = *announcedZoom();
    // A row inside the inner rectangle's height, so the pixels left of it belong to the border.
    const std::size_t row = static_cast<std::size_t>(zoom.y) + 200;
    const auto darkening = [&](std::size_t x) {
        // Darkening from the green channel: plain 200 and shaded 100 give 0.5.
        return 1.0 - static_cast<double>(shaded.at(x, row)[1]) / static_cast<double>(plain.at(x, row)[1]);
    };
    const std::size_t innerLeft = static_cast<std::size_t>(zoom.x);
    EXPECT_NEAR(darkening(0), 0.5, 0.05);
    EXPECT_NEAR(darkening(innerLeft - 1), 0.2, 0.05);
    // The first pixel of the inner rectangle is left exactly as it was.
    EXPECT_EQ(shaded.at(innerLeft, row), plain.at(innerLeft, row));
}

// Mesa reads the override once per process, when it makes its first context: the check runs in a
// process of its own, started with the override.
constexpr const char* withoutFramebufferObjects = "-GL_EXT_framebuffer_object";

TEST_F(SmartZoomDisplayTest, WithoutFramebufferObjectsThereIsNeverAZoom) {
    const char* override = std::getenv("MESA_EXTENSION_OVERRIDE");
    // Outside the child process, this test runs itself again with the override set, filtered to
    // this one test.
    if (override == nullptr || std::string(override) != withoutFramebufferObjects) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("MESA_EXTENSION_OVERRIDE", withoutFramebufferObjects);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        child.start(QCoreApplication::applicationFilePath(),
                    {QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
        // The child is given 100 seconds.
        ASSERT_TRUE(child.waitForFinished(100000));
        // Exit code 0 means the test passed in the child; its merged output is shown if it did
        // not.
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        return;
    }
    ASSERT_TRUE(startShowing(ScreenLayout::rgb32));
    ScreenLayout::rgb32.paintGradients(*screen_);
    // Under the override the renderer reports that it cannot zoom.
    ASSERT_FALSE(renderer_->features().supportssmartzoom);
    focus();
    pointAt(600, 300);
    setPreference("smartzoomenabled", false);
    // Turning the preference off and on again must not bring a zoom either.
    setPreference("smartzoomenabled", true);
    EXPECT_EQ(renderer_->smartZoom().haszoom(), 0);
    ASSERT_EQ(announcements(), 3u);
    // Every announcement carries null user info, so no rectangle was ever announced.
    for (const NotificationLog::Entry& entry : zoomLog_->entries()) EXPECT_TRUE(entry.userInfo.isNull());
    std::string difference;
    EXPECT_TRUE(showsPlainFrame(difference)) << difference;
    // No framebuffer object is made for the overview.
    EXPECT_EQ(renderer_->overviewFramebuffer(), 0u);
}

TEST_F(SmartZoomDisplayTest, ThePreferenceAndTheFocusSwitchTheZoomOnAndOff) {
    ASSERT_TRUE(startShowing(ScreenLayout::rgb32));
    ScreenLayout::rgb32.paintGradients(*screen_);
    std::string difference;
    // Before the focus, the plain frame is shown.
    ASSERT_TRUE(showsPlainFrame(difference)) << "before the focus: " << difference;

    focus();
    EXPECT_TRUE(announcedZoom());
    EXPECT_TRUE(showsZoomedPixels(difference)) << "focused: " << difference;

    setPreference("smartzoomenabled", false);
    EXPECT_FALSE(announcedZoom());
    // Turning the preference off announces null user info, so listeners drop the zoom.
    EXPECT_TRUE(zoomLog_->lastUserInfo().isNull());
    EXPECT_TRUE(showsPlainFrame(difference)) << "preference off: " << difference;

    setPreference("smartzoomenabled", true);
    // After the preference is turned back on, a pointer move places the zoom again.
    pointAt(800, 100);
    EXPECT_TRUE(announcedZoom());
    EXPECT_TRUE(showsZoomedPixels(difference)) << "preference on again: " << difference;

    resignFocus();
    EXPECT_TRUE(zoomLog_->lastUserInfo().isNull());
    EXPECT_TRUE(showsPlainFrame(difference)) << "focus lost: " << difference;
    // The pointer is no longer followed.
    const std::size_t before = announcements();
    pointAt(100, 100);
    EXPECT_EQ(announcements(), before);
}

TEST_F(SmartZoomDisplayTest, AResizedWindowGetsAnOverviewAndAnInnerRectangleOfItsNewSize) {
    ASSERT_TRUE(startShowing(ScreenLayout::rgb32));
    ScreenLayout::rgb32.paintPositions(*screen_);
    focus();
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return innerRectangleMismatch(frame()).empty(); }));
    const std::size_t before = announcements();

    view_->resize(800, 600);
    ASSERT_TRUE(platform::spinEventLoopUntil([&] {
        // Frames are drawn in the wait until the renderer has the new width and has made an
        // overview framebuffer.
        view_->nextFrame();
        return renderer_->windowRectangle().width == 800 && renderer_->overviewFramebuffer() != 0;
    }));
    EXPECT_GT(announcements(), before);
    // 800 of 1600 is below the minimum share.
    EXPECT_EQ(renderer_->smartZoom().zoomrectangle().width, 480);
    // 480 and 360 are 0.6 of 800 and 600.
    EXPECT_EQ(renderer_->smartZoom().zoomrectangle().height, 360);
    GLint width = 0;
    GLint height = 0;
    QOpenGLFunctions_2_1& gl = viewFunctions();
    // The overview texture itself must now be the window's new size.
    gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, renderer_->overviewTexture());
    gl.glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_WIDTH, &width);
    gl.glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_HEIGHT, &height);
    gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
}

}  // namespace
}  // namespace teleskiff
