// The renderer's context set-up on Mesa and without the extensions it looks for, and its
// texture grid over the framebuffer's tiles, read back from OpenGL.

#include "ObserverRegistration.h"
#include "RendererFixture.h"
#include "TestPreferences.h"
#include "ViewerNotifications.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace teleskiff {
namespace {

struct TextureSize {
    GLint width;
    GLint height;
};

class SkiffRendererSetUpTest : public RendererFixture {
protected:
    // Binds the texture to the rectangle target and reads level 0's size. The texture stays bound
    // afterwards.
    TextureSize textureSize(GLuint texture) {
        QOpenGLFunctions_2_1& gl = viewFunctions();
        TextureSize size{0, 0};
        gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
        gl.glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_WIDTH, &size.width);
        gl.glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_HEIGHT, &size.height);
        return size;
    }

    // The minifying filter shows whether the renderer chose linear or nearest filtering for this
    // texture.
    GLint minifyingFilter(GLuint texture) {
        QOpenGLFunctions_2_1& gl = viewFunctions();
        GLint filter = 0;
        gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
        gl.glGetTexParameteriv(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, &filter);
        return filter;
    }

    // glGetString returns unsigned bytes, and the cast lets them be joined with std::string in the
    // log checks.
    std::string glString(GLenum name) { return reinterpret_cast<const char*>(viewFunctions().glGetString(name)); }

    bool logged(const std::string& text) const { return log_.containsText(text); }
};

TEST_F(SkiffRendererSetUpTest, OnMesaTheContextsLimitsAreLoggedAndEveryFeatureButCompositionsIsOn) {
    ASSERT_TRUE(start(ScreenLayout::rgb32, 320, 240, 320, 240));
    GLint limits[2] = {0, 0};
    // GL_MAX_VIEWPORT_DIMS writes two values, width then height.
    viewFunctions().glGetIntegerv(GL_MAX_VIEWPORT_DIMS, limits);

    // The expected lines are built from this context's own strings and limits, so they hold on any
    // Mesa build.
    EXPECT_TRUE(logged("Maximum viewport size: " + std::to_string(limits[0]) + " " + std::to_string(limits[1])));
    EXPECT_TRUE(logged("Renderer Version:" + glString(GL_VERSION)));
    EXPECT_TRUE(logged("Renderer ID     :" + glString(GL_RENDERER)));
    EXPECT_TRUE(logged("Graphics card does not support quartz compositions"));
    EXPECT_FALSE(logged("does not support shaders"));
    EXPECT_FALSE(logged("does not support smart zoom"));
    EXPECT_FALSE(logged("Could not load shader"));
    EXPECT_FALSE(logged("Failed to compile shader"));
    // On Mesa every feature but Quartz composition is on, and the view is told that smart zoom is
    // supported.
    EXPECT_TRUE(renderer_->features().supportssmartzoom);
    EXPECT_TRUE(renderer_->features().supportsshader);
    EXPECT_FALSE(renderer_->features().supportsquartcomposer);
    EXPECT_EQ(renderer_->features().ragebug, 0);
    EXPECT_TRUE(view_->supportsSmartZoom());
    // The renderer's maximum viewport size is the context's limits, as floats.
    EXPECT_EQ(renderer_->maximumViewportSize(), QSizeF(limits[0], limits[1]));
}

struct ShaderCase {
    const ScreenLayout* layout;
    bool programExpected;
    GLint filter;
};

void PrintTo(const ShaderCase& value, std::ostream* stream) {
    *stream << value.layout->name;
}

class SkiffRendererShaderChoiceTest : public SkiffRendererSetUpTest, public testing::WithParamInterface<ShaderCase> {};

TEST_P(SkiffRendererShaderChoiceTest, LayoutsThatNeedAShaderGetItsProgramAndNearestFiltering) {
    const ShaderCase& choice = GetParam();
    ASSERT_TRUE(start(*choice.layout, 300, 200, 300, 200));
    // The renderer keeps the layout's shader code as given.
    EXPECT_EQ(renderer_->shader(), choice.layout->shader);
    EXPECT_EQ(renderer_->shaderProgram() != 0, choice.programExpected);
    // ASSERT stops at the first texture whose filter differs, so one bad tile gives one failure.
    for (const GLuint texture : renderer_->textures()) ASSERT_EQ(minifyingFilter(texture), choice.filter);
}

// Layouts with a non-zero shader code get a program and nearest filtering. Those with code 0 get
// no program and linear filtering.
INSTANTIATE_TEST_SUITE_P(Layouts, SkiffRendererShaderChoiceTest,
                         testing::Values(ShaderCase{&ScreenLayout::rgb32, false, GL_LINEAR},
                                         ShaderCase{&ScreenLayout::bgr32, true, GL_NEAREST},
                                         ShaderCase{&ScreenLayout::rgb555, false, GL_LINEAR},
                                         ShaderCase{&ScreenLayout::rgb565, true, GL_NEAREST}),
                         [](const testing::TestParamInfo<ShaderCase>& info) { return info.param.layout->name; });

// Mesa reads the override once per process, when it makes its first context: the checks run in
// a process of their own, started with the override.
constexpr const char* withoutExtensions = "-GL_EXT_framebuffer_object -GL_ARB_shader_objects";

// Unless the override already holds exactly these extensions, the test starts this program again
// in a child process with the override, filtered to this one test, and passes when the child exits
// with 0. Only the child reaches the checks below.
TEST_F(SkiffRendererSetUpTest, WithoutFramebufferObjectsAndShaderObjectsTheFallbacksApply) {
    const char* override = std::getenv("MESA_EXTENSION_OVERRIDE");
    if (override == nullptr || std::string(override) != withoutExtensions) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("MESA_EXTENSION_OVERRIDE", withoutExtensions);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        child.start(QCoreApplication::applicationFilePath(),
                    {QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
        // Waits up to 100 seconds for the child. Its merged output is shown if the exit code is
        // not 0.
        ASSERT_TRUE(child.waitForFinished(100000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        return;
    }
    ASSERT_TRUE(start(ScreenLayout::rgb565, 300, 200, 300, 200));
    EXPECT_TRUE(logged("Machine does not support smart zoom:"));
    EXPECT_TRUE(logged("Graphics card does not support shaders:"));
    EXPECT_FALSE(renderer_->features().supportssmartzoom);
    EXPECT_FALSE(renderer_->features().supportsshader);
    EXPECT_FALSE(view_->supportsSmartZoom());
    // No colour conversion: the pixels are shown as uploaded, smoothly scaled.
    EXPECT_EQ(renderer_->shader(), 0u);
    EXPECT_EQ(renderer_->shaderProgram(), 0u);
    ASSERT_FALSE(renderer_->textures().empty());
    // Without shaders even the 5-6-5 layout is filtered linearly.
    for (const GLuint texture : renderer_->textures()) ASSERT_EQ(minifyingFilter(texture), GL_LINEAR);
}

struct GridCase {
    const char* name;
    std::uint16_t width;
    std::uint16_t height;
    std::size_t columns;
    std::size_t rows;
    GLint lastColumnWidth;
    GLint lastRowHeight;
};

void PrintTo(const GridCase& value, std::ostream* stream) {
    *stream << value.name;
}

class SkiffRendererGridTest : public SkiffRendererSetUpTest, public testing::WithParamInterface<GridCase> {};

TEST_P(SkiffRendererGridTest, OneTextureOfTheTilesSizePerTile) {
    const GridCase& grid = GetParam();
    // The window is 400 x 300 in both cases, so the expected grid follows the framebuffer's size
    // alone.
    ASSERT_TRUE(start(ScreenLayout::rgb32, grid.width, grid.height, 400, 300));
    ASSERT_EQ(renderer_->textures().size(), grid.columns * grid.rows);
    for (std::size_t row = 0; row < grid.rows; ++row) {
        for (std::size_t column = 0; column < grid.columns; ++column) {
            // Textures are listed row by row, so the tile at row r and column c is at r * columns
            // + c.
            const TextureSize size = textureSize(renderer_->textures()[row * grid.columns + column]);
            EXPECT_EQ(size.width, column + 1 == grid.columns ? grid.lastColumnWidth : 128) << row << "," << column;
            EXPECT_EQ(size.height, row + 1 == grid.rows ? grid.lastRowHeight : 128) << row << "," << column;
        }
    }
}

// Cut case: 1000 = 7 * 128 + 104 and 700 = 5 * 128 + 60, so the grid is 8 x 6 tiles, with a last
// column 104 wide and a last row 60 high.
INSTANTIATE_TEST_SUITE_P(Sizes, SkiffRendererGridTest,
                         testing::Values(GridCase{"Exact1024x768", 1024, 768, 8, 6, 128, 128},
                                         GridCase{"Cut1000x700", 1000, 700, 8, 6, 104, 60}),
                         [](const testing::TestParamInfo<GridCase>& info) { return info.param.name; });

TEST_F(SkiffRendererSetUpTest, RemovingTheTexturesTwiceDeletesThemOnce) {
    ASSERT_TRUE(start(ScreenLayout::rgb32, 300, 200, 300, 200));
    const std::vector<GLuint> names = renderer_->textures();
    ASSERT_FALSE(names.empty());
    renderer_->removetextures();
    EXPECT_TRUE(renderer_->textures().empty());
    QOpenGLFunctions_2_1& gl = viewFunctions();
    // After the first removal, none of the old names is a texture any more.
    for (const GLuint name : names) EXPECT_FALSE(gl.glIsTexture(name)) << name;
    // A texture made now may take a freed name; the second removal must leave it alone.
    GLuint other = 0;
    gl.glGenTextures(1, &other);
    gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, other);
    renderer_->removetextures();
    EXPECT_TRUE(viewFunctions().glIsTexture(other));
    // The second removal must also leave no GL error behind.
    EXPECT_EQ(viewFunctions().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The renderer does not hold this texture, so the test deletes it itself.
    viewFunctions().glDeleteTextures(1, &other);
}

TEST_F(SkiffRendererSetUpTest, TheSmartZoomPreferencesAreReadAtCreationAndFollowed) {
    platform::Defaults& preferences = TestPreferences::isolated();
    // The values are set before start because the renderer reads them when it is made.
    preferences.setValue("smartzoomperspective", true);
    preferences.setValue("smartzoomenabled", false);
    ASSERT_TRUE(start(ScreenLayout::rgb32, 300, 200, 300, 200));
    EXPECT_TRUE(renderer_->userZoomDefaults().perspective);
    EXPECT_FALSE(renderer_->userZoomDefaults().enablezoom);
    std::vector<platform::plist::Value> zoomAnnouncements;
    const platform::ObserverRegistration zoom(
        platform::NotificationCenter::defaultCenter(), QBXSmartZoomRectangleChangedNotification,
        &view_->openGLContext(),
        [&](const platform::Notification& note) { zoomAnnouncements.push_back(note.userInfo); });

    // A change made after creation is followed without making the renderer again.
    preferences.setValue("smartzoomenabled", true);

    EXPECT_TRUE(renderer_->userZoomDefaults().enablezoom);
    // The window has no focus (and is the framebuffer's size): the change announces no zoom and
    // asks for a frame.
    ASSERT_EQ(zoomAnnouncements.size(), 1u);
    EXPECT_TRUE(zoomAnnouncements.front().isNull());
    EXPECT_TRUE(renderer_->frames().timerRunning());
    // Both keys are removed so that later tests see neither value.
    preferences.removeValue("smartzoomenabled");
    preferences.removeValue("smartzoomperspective");
}

TEST_F(SkiffRendererSetUpTest, TeardownLeavesTheViewAndTheFramebufferAsTheReadLoopNeedsThem) {
    ASSERT_TRUE(start(ScreenLayout::rgb32, 300, 200, 300, 200));
    // Asking for display starts the frame timer. The test checks this before teardown.
    renderer_->setNeedsDisplay(true);
    ASSERT_TRUE(renderer_->frames().timerRunning());
    // While the renderer lives, the screen's notifyofscreenchanges counter reads 0.
    ASSERT_EQ(screen_->screenstruct()->notifyofscreenchanges.load(), 0);
    renderer_.reset();
    EXPECT_EQ(view_->renderer(), nullptr);
    // The read loop asks again after its next message, and nobody is there to hear it.
    EXPECT_EQ(screen_->screenstruct()->notifyofscreenchanges.load(), 1);
    // With no renderer, the engine side still works: a change notification, a resize and a pass of
    // the view all go through.
    screen_->updateNotification();
    ASSERT_TRUE(screen_->resizeToWidth(200, 100, 4));
    view_->update();
    EXPECT_GT(view_->nextFrame().width(), 0);
}

}  // namespace
}  // namespace teleskiff
