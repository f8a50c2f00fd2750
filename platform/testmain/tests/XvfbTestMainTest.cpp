/*
 * Checks that the binary's application runs on the xcb platform with DISPLAY set to a local
 * display, and that an OpenGL context can be created, made current on an offscreen surface and
 * report a non-empty renderer name.
 */
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(XvfbTestMain, ApplicationRunsOnTheBinarysOwnXDisplay) {
    EXPECT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    // rfind with position 0 only matches at the start, so this holds for ":5" but not for a
    // display named with a host in front.
    EXPECT_EQ(std::string(display).rfind(':', 0), 0u) << display;
}

TEST(XvfbTestMain, OpenGlContextCanBeMadeCurrent) {
    QOpenGLContext context;
    ASSERT_TRUE(context.create());
    QOffscreenSurface surface;
    // The surface takes the context's own format so that makeCurrent pairs compatible objects.
    surface.setFormat(context.format());
    surface.create();
    ASSERT_TRUE(context.makeCurrent(&surface));
    const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    ASSERT_NE(renderer, nullptr);
    EXPECT_FALSE(std::string(renderer).empty());
    context.doneCurrent();
}

}  // namespace
