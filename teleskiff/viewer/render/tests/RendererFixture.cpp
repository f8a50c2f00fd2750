/*
 * Drives a renderer test: start sizes the shared screen, makes the view and then the renderer
 * bound to it, shows the window and waits for OpenGL setup and an idle refresh timer. Every wait
 * goes through spinEventLoopUntil, so a timeout returns false instead of hanging.
 */
#include "RendererFixture.h"

#include "EventLoopWait.h"
#include "ImageComparison.h"
#include "TestPreferences.h"

#include <QOpenGLContext>
#include <QOpenGLVersionFunctionsFactory>

namespace teleskiff {

void RendererFixture::SetUpTestSuite() {
    TestPreferences::isolated();
}

void RendererFixture::TearDown() {
    // The renderer is destroyed while the view and its context still exist.
    renderer_.reset();
    view_.reset();
}

bool RendererFixture::start(const ScreenLayout& layout, std::uint16_t width, std::uint16_t height, int windowWidth,
                            int windowHeight, std::unique_ptr<RefreshTicker> ticker) {
    // Nothing is created when the layout cannot size the framebuffer.
    if (!layout.resize(*screen_, width, height)) return false;
    view_ = std::make_unique<RendererTestView>();
    // Without a ticker, the renderer uses its own default constructor path.
    renderer_ = ticker ? std::make_unique<SkiffRenderer>(screen_, *view_, std::move(ticker))
                       : std::make_unique<SkiffRenderer>(screen_, *view_);
    // Short-circuits: no further waiting if the window never painted.
    return view_->showAsWindow(windowWidth, windowHeight) &&
           platform::spinEventLoopUntil([this] { return renderer_->openglhasbeensetup(); }) && waitUntilIdle();
}

bool RendererFixture::waitUntilIdle() {
    return platform::spinEventLoopUntil([this] { return !renderer_->frames().timerRunning(); });
}

bool RendererFixture::waitForFrameShowingFramebuffer(const ScreenLayout& layout, std::string& difference) {
    const ChannelImage expected = layout.expectedScreen(*screen_);
    return platform::spinEventLoopUntil([&] {
        // Each attempt asks for a fresh frame, and difference is overwritten each time, so a
        // failure leaves the last comparison's description.
        const ImageComparison comparison(channelsOf(view_->nextFrame()), expected, layout.tolerance);
        difference = comparison.description();
        return comparison.matches();
    });
}

QOpenGLFunctions_2_1& RendererFixture::viewFunctions() {
    // Made current first because the returned functions act on whichever context is current.
    view_->makeCurrent();
    return *QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(view_->context());
}

}  // namespace teleskiff
