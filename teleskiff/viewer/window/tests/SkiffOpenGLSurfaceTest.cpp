// The surface's first frame, drawn while its window is on the way to the screen.

#include "EventLoopWait.h"
#include "SkiffOpenGLSurface.h"
#include "WindowPixels.h"

#include <QCoreApplication>
#include <QEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QRect>
#include <QWidget>
#include <gtest/gtest.h>


namespace teleskiff {
namespace {

constexpr int side = 64;

// The middle of the window in the pass's green, within a step of the visual's scale.
bool shownGreen(QWidget& window) {
    const ChannelImage pixels = windowPixels(window, side, side);
    if (pixels.pixels.empty()) return false;
    const ChannelImage::Pixel& pixel = pixels.at(side / 2, side / 2);
    return pixel[0] <= 1 && pixel[1] + 1 >= pixels.maxima[1] && pixel[2] <= 1;
}

// The expose would otherwise wait for the context, the renderer's set-up and the first drawing:
// here they have happened before it, and it only shows what they drew.
TEST(SkiffOpenGLSurfaceTest, TheFirstFrameIsDrawnBeforeTheWindowIsExposedAndShownByTheExpose) {
    int passes = 0;
    SkiffOpenGLSurface* surface = nullptr;
    surface = new SkiffOpenGLSurface({.pass =
                                          [&] {
                                              ++passes;
                                              QOpenGLFunctions* gl = surface->context()->functions();
                                              gl->glClearColor(0, 1, 0, 1);
                                              gl->glClear(GL_COLOR_BUFFER_BIT);
                                              surface->frameDrawn(QRect(0, 0, side, side));
                                          },
                                      .wholeFrameNeeded = {},
                                      .contextWillBeDestroyed = {}});
    QWidget window;
    window.resize(side, side);
    QWidget* container = QWidget::createWindowContainer(surface, &window);
    container->setGeometry(0, 0, side, side);
    window.show();
    ASSERT_FALSE(surface->isExposed()) << "exposed before the event loop ran";

    QCoreApplication::sendPostedEvents(surface, QEvent::UpdateRequest);
    EXPECT_EQ(passes, 1) << "nothing drawn before the expose";
    EXPECT_EQ(surface->framesShown(), 0) << "shown before the window was exposed";

    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return surface->framesShown() >= 1; }));
    if (surface->preservesFrame()) {
        EXPECT_EQ(passes, 1) << "the expose drew the frame again";
    }
    EXPECT_TRUE(platform::spinEventLoopUntil([&] { return shownGreen(window); }));
}

}  // namespace
}  // namespace teleskiff
