#pragma once

#include "LogCapture.h"
#include "RendererTestView.h"
#include "ScreenLayout.h"
#include "SkiffRenderer.h"
#include "SkiffScreen.h"

#include <gtest/gtest.h>

#include <QOpenGLFunctions_2_1>

#include <memory>

namespace teleskiff {

// A framebuffer, a view shown as a window on the test's Xvfb, and the renderer drawing one into
// the other. The renderer goes before the view, as the connection's clean-up has it.
class RendererFixture : public testing::Test {
protected:
    static void SetUpTestSuite();
    void TearDown() override;

    // Sizes the framebuffer, makes the renderer and shows the view; true once the context is
    // set up and the first frames have gone idle.
    bool start(const ScreenLayout& layout, std::uint16_t width, std::uint16_t height, int windowWidth, int windowHeight,
               std::unique_ptr<RefreshTicker> ticker = nullptr);
    // True once the refresh timer has stopped.
    bool waitUntilIdle();
    // The view's frame once it shows what the layout must show for the framebuffer, within the
    // layout's tolerance; on failure the last difference goes into `difference`.
    bool waitForFrameShowingFramebuffer(const ScreenLayout& layout, std::string& difference);
    // The view's context made current, with its OpenGL 2.1 functions.
    QOpenGLFunctions_2_1& viewFunctions();

    platform::LogCapture log_;
    std::shared_ptr<SkiffScreen> screen_ = std::make_shared<SkiffScreen>();
    std::unique_ptr<RendererTestView> view_;
    std::unique_ptr<SkiffRenderer> renderer_;
};

}  // namespace teleskiff
