// Frames read back from the view against the framebuffer converted on the CPU: every pixel
// layout the engine produces at 1:1, scaled windows, and the picture after the view's context
// was made again in another window.

#include "EventLoopWait.h"
#include "ImageComparison.h"
#include "ObserverRegistration.h"
#include "RendererFixture.h"
#include "ViewerNotifications.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace teleskiff {
namespace {

class SkiffRendererPixelTest : public RendererFixture, public testing::WithParamInterface<const ScreenLayout*> {};

TEST_P(SkiffRendererPixelTest, AOneToOneFrameShowsEveryPixelAsItsLayoutMeansIt) {
    const ScreenLayout& layout = *GetParam();
    // Neither dimension a multiple of the tile size: the last column and row are cut tiles.
    ASSERT_TRUE(start(layout, 300, 200, 300, 200));
    layout.paintPattern(*screen_);
    std::string difference;
    EXPECT_TRUE(waitForFrameShowingFramebuffer(layout, difference)) << difference;
}

INSTANTIATE_TEST_SUITE_P(Layouts, SkiffRendererPixelTest,
                         testing::Values(&ScreenLayout::rgb32, &ScreenLayout::bgr32, &ScreenLayout::rgb555,
                                         &ScreenLayout::rgb565),
                         [](const testing::TestParamInfo<const ScreenLayout*>& info) { return info.param->name; });

struct ScaledCase {
    const char* name;
    int windowWidth;
    int windowHeight;
};

void PrintTo(const ScaledCase& value, std::ostream* stream) {
    *stream << value.name;
}

class SkiffRendererScaledTest : public RendererFixture, public testing::WithParamInterface<ScaledCase> {};

// Each tile is a texture of its own, so at the seams between tiles the filter does not reach into
// the neighbour: on smooth gradients that is at most a step or two.
TEST_P(SkiffRendererScaledTest, AScaledFrameCoversTheWindowSmoothly) {
    const ScaledCase& scaled = GetParam();
    ASSERT_TRUE(start(ScreenLayout::rgb32, 320, 240, scaled.windowWidth, scaled.windowHeight));
    ScreenLayout::rgb32.paintGradients(*screen_);
    const ChannelImage expected =
        scaledReference(ScreenLayout::rgb32.expectedScreen(*screen_), scaled.windowWidth, scaled.windowHeight);
    std::string difference;
    EXPECT_TRUE(platform::spinEventLoopUntil([&] {
        const ImageComparison comparison(channelsOf(view_->nextFrame()), expected, 3);
        difference = comparison.description();
        return comparison.matches();
    })) << difference;
}

INSTANTIATE_TEST_SUITE_P(Windows, SkiffRendererScaledTest,
                         testing::Values(ScaledCase{"Larger480x360", 480, 360}, ScaledCase{"Smaller256x192", 256, 192},
                                         ScaledCase{"Stretched400x200", 400, 200}),
                         [](const testing::TestParamInfo<ScaledCase>& info) { return info.param.name; });

// Two top-level windows; the fixture's renderer and view go first.
class SkiffRendererContextLossTest : public RendererFixture {
protected:
    QWidget first_;
    QWidget second_;
};

TEST_F(SkiffRendererContextLossTest, AfterTheViewMovesToAnotherWindowThePictureIsRightAgain) {
    const ScreenLayout& layout = ScreenLayout::rgb565;
    ASSERT_TRUE(layout.resize(*screen_, 300, 200));
    first_.setGeometry(0, 0, 300, 200);
    view_ = std::make_unique<RendererTestView>(&first_);
    view_->setGeometry(0, 0, 300, 200);
    renderer_ = std::make_unique<SkiffRenderer>(screen_, *view_);
    first_.show();
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return renderer_->openglhasbeensetup(); }));
    layout.paintPattern(*screen_);
    std::string difference;
    ASSERT_TRUE(waitForFrameShowingFramebuffer(layout, difference)) << difference;
    int contextsLost = 0;
    const platform::ObserverRegistration losses(platform::NotificationCenter::defaultCenter(),
                                                QBXContextWillBeDestroyedNotification, &view_->openGLContext(),
                                                [&](const platform::Notification&) { ++contextsLost; });

    second_.setGeometry(0, 0, 300, 200);
    view_->setParent(&second_);
    view_->setGeometry(0, 0, 300, 200);
    view_->show();
    second_.show();

    EXPECT_TRUE(platform::spinEventLoopUntil([&] { return renderer_->openglhasbeensetup() && contextsLost == 1; }));
    EXPECT_FALSE(renderer_->textures().empty());
    EXPECT_NE(renderer_->shaderProgram(), 0u);
    EXPECT_TRUE(waitForFrameShowingFramebuffer(layout, difference)) << difference;
}

}  // namespace
}  // namespace teleskiff
