// A view needs an OpenGL context of its format; where none can be made there is no view.

#include "LogCapture.h"
#include "SkiffOpenGLView.h"

#include <QRect>
#include <gtest/gtest.h>

#include <cstdlib>

namespace teleskiff {
namespace {

// The offscreen platform makes its contexts through the X display that DISPLAY names, opened at
// the first context: with none named, no context can be made.
TEST(SkiffOpenGLViewWithoutOpenGL, NoContextMeansNoViewAndALogLine) {
    ::unsetenv("DISPLAY");
    const platform::LogCapture log;
    EXPECT_EQ(SkiffOpenGLView::create(QRect(0, 0, 320, 200)), nullptr);
    EXPECT_TRUE(log.containsText("SkiffOpenGLView::create Could not create opengl context"));
}

}  // namespace
}  // namespace teleskiff
