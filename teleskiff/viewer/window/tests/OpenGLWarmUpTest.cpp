// The warm-up's context handed to the first connection view, with the tile shader it linked
// there, which the renderer then draws with instead of compiling its own.

#include "ConnectionWindowHarness.h"
#include "EventLoopWait.h"
#include "OpenGLWarmUp.h"
#include "ScreenLayout.h"
#include "SkiffRenderer.h"
#include "SkiffScreen.h"
#include "TileShaderSource.h"
#include "WarmedTilePrograms.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace teleskiff {
namespace {

bool waitForContext(ConnectionWindowHarness& harness) {
    return harness.showWithFocus() &&
           platform::spinEventLoopUntil([&harness] { return harness.view().context() != nullptr; });
}

// The swizzle code of a framebuffer whose red and blue lie the other way round.
constexpr std::uint32_t swappedChannels = 'b' << 16 | 'g' << 8 | 'r';

GLint linkStatus(SkiffOpenGLView& view, GLuint program) {
    view.makeCurrent();
    GLint linked = GL_FALSE;
    QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(view.context())
        ->glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked;
}

void expectUsableOnThisThread(QOpenGLContext& context) {
    EXPECT_EQ(context.thread(), QThread::currentThread());
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    ASSERT_TRUE(context.makeCurrent(&surface));
    EXPECT_NE(context.functions()->glGetString(GL_RENDERER), nullptr);
    context.doneCurrent();
}

// The renderer is made before the window shows, as the connection makes it: its set-up, in the
// first pass, finds the 5-6-5 program in the context; the swizzle program, which this screen
// does not need, stays in the store.
TEST(OpenGLWarmUpTest, TheFirstViewDrawsWithTheWarmUpsContextAndTheTileShaderItLinked) {
    OpenGLWarmUp warmUp;
    // As when the user takes a moment before opening the first connection.
    ASSERT_TRUE(platform::spinEventLoopUntil([&warmUp] { return warmUp.hasEnded(); }));
    ConnectionWindowHarness first({});
    auto screen = std::make_shared<SkiffScreen>();
    ASSERT_TRUE(ScreenLayout::rgb565.resize(*screen, 300, 200));
    SkiffRenderer renderer(screen, first.view());
    ASSERT_TRUE(waitForContext(first));
    ASSERT_TRUE(platform::spinEventLoopUntil([&renderer] { return renderer.openglhasbeensetup(); }));
    QOpenGLContext* warmed = first.view().context();

    const GLuint unused = WarmedTilePrograms::take(warmed, swappedChannels);
    EXPECT_NE(unused, 0u) << "the view's context is not the warm-up's";
    EXPECT_EQ(WarmedTilePrograms::take(warmed, TileShaderSource::rgb565Code), 0u) << "the renderer compiled its own";
    ASSERT_NE(renderer.shaderProgram(), 0u);
    EXPECT_EQ(linkStatus(first.view(), renderer.shaderProgram()), GL_TRUE);

    ConnectionWindowHarness second({});
    ASSERT_TRUE(waitForContext(second));
    EXPECT_NE(second.view().context(), warmed);
}

// The double click usually comes while the thread still draws: the view waits for the tile in
// hand rather than make and compile a context beside it.
TEST(OpenGLWarmUpTest, AContextAskedForWhileTheThreadDrawsIsHandedOverOnTheMainThread) {
    OpenGLWarmUp warmUp;
    const std::unique_ptr<QOpenGLContext> context = OpenGLWarmUp::takeContext();
    ASSERT_NE(context, nullptr) << "the thread's context was not handed over";
    expectUsableOnThisThread(*context);
    EXPECT_EQ(OpenGLWarmUp::takeContext(), nullptr) << "handed over twice";
}

// Each warm-up is one of its own: one that ended, its context taken or not, leaves nothing to
// the next, which hands over its own context; after the last, views make theirs.
TEST(OpenGLWarmUpTest, EachWarmUpHandsOverAContextOfItsOwnAndNoneAfterItFinished) {
    std::unique_ptr<QOpenGLContext> first;
    {
        OpenGLWarmUp warmUp;
        first = OpenGLWarmUp::takeContext();
        ASSERT_NE(first, nullptr);
    }
    {
        OpenGLWarmUp untouched;
        ASSERT_TRUE(platform::spinEventLoopUntil([&untouched] { return untouched.hasEnded(); }));
    }
    OpenGLWarmUp warmUp;
    const std::unique_ptr<QOpenGLContext> second = OpenGLWarmUp::takeContext();
    ASSERT_NE(second, nullptr) << "the earlier warm-ups left this one nothing to hand over";
    EXPECT_NE(second.get(), first.get());
    expectUsableOnThisThread(*second);
    warmUp.finish();
    EXPECT_EQ(OpenGLWarmUp::takeContext(), nullptr) << "handed over after it finished";
}

}  // namespace
}  // namespace teleskiff
