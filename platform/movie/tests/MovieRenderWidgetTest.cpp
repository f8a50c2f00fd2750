#include "MoviePlayback.h"
#include "MovieRenderWidget.h"
#include "PlaybackTestSupport.h"
#include "SoftwareRenderer.h"

#include "CommandResult.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>
#include <mpv/client.h>

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <memory>
#include <string>

// Where the build put the playback peer program (defined in a source the build makes).
extern const char* const moviePlaybackPeer;

using platform::movie::MoviePlayback;
using platform::movie::MovieRenderWidget;
using platform::movie::MovieTime;
using platform::movie::testing::playbackTestMovie;
using platform::movie::testing::spinUntil;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 240;

std::unique_ptr<MoviePlayback> openRendered(const std::string& name)
{
    std::string reason;
    auto movie = MoviePlayback::open(playbackTestMovie(name), {true, "null", ""}, reason);
    if (!movie)
        throw std::runtime_error(name + " did not open: " + reason);
    return movie;
}

bool near(QColor seen, QColor wanted)
{
    constexpr int tolerance = 40;
    return std::abs(seen.red() - wanted.red()) <= tolerance && std::abs(seen.green() - wanted.green()) <= tolerance &&
           std::abs(seen.blue() - wanted.blue()) <= tolerance;
}

QColor pixel(MovieRenderWidget& view, int x, int y)
{
    return view.grabFramebuffer().pixelColor(x, y);
}

// Where an image the test waited for and never saw is kept, for a look.
std::string keptGrab(MovieRenderWidget& view, const std::string& name)
{
    const std::string path = "/tmp/" + name + "-" + std::to_string(::getpid()) + ".png";
    view.grabFramebuffer().save(QString::fromStdString(path));
    return "the frame drawn is kept in " + path;
}

class MovieRenderWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(kWidth, kHeight);
    }
    MovieRenderWidget view;
};

struct AspectCase {
    bool keepsAspect;
    QColor leftEdge;
};

TEST_F(MovieRenderWidgetTest, keepsTheMoviesShapeWithBlackBarsOrFillsTheView)
{
    auto movie = openRendered("steps.mp4");
    movie->setCurrentTime(MovieTime::fromValue(300));
    view.setMovie(movie.get());
    view.show();
    for (const AspectCase& aspect : {AspectCase{true, Qt::black}, AspectCase{false, Qt::red}, AspectCase{true, Qt::black}}) {
        view.setKeepsAspect(aspect.keepsAspect);
        EXPECT_TRUE(spinUntil([&] {
            return near(pixel(view, kWidth / 2, kHeight / 2), Qt::red) && near(pixel(view, 4, kHeight / 2), aspect.leftEdge) &&
                   near(pixel(view, kWidth - 5, kHeight / 2), aspect.leftEdge);
        })) << "keeps aspect " << aspect.keepsAspect << "; " << keptGrab(view, "aspect");
    }
}

// The Xvfb of these tests draws through Mesa's llvmpipe: the movie is drawn in one pass there.
TEST_F(MovieRenderWidgetTest, drawsInOnePassOnAProcessorDrawnDisplay)
{
    auto movie = openRendered("steps.mp4");
    view.setMovie(movie.get());
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.context() != nullptr && view.context()->isValid(); }));
    view.makeCurrent();
    const auto* renderer = reinterpret_cast<const char*>(view.context()->functions()->glGetString(GL_RENDERER));
    view.doneCurrent();
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(platform::movie::isSoftwareRenderer(renderer)) << renderer;
    EXPECT_TRUE(spinUntil([&] {
        char* singlePass = mpv_get_property_string(movie->renderHandle(), "gpu-dumb-mode");
        const bool on = singlePass != nullptr && std::string(singlePass) == "yes";
        mpv_free(singlePass);
        return on;
    }));
}

// The reference is FFmpeg's own frame; the test pattern differs top to bottom.
TEST_F(MovieRenderWidgetTest, drawsTheFrameTheRightWayUp)
{
    auto movie = openRendered("pattern.mp4");
    std::string reason;
    const auto frame = movie->file()->frameAt(0.5, reason);
    ASSERT_TRUE(frame) << reason;
    const QImage reference =
        QImage(frame->pixels.data(), frame->width, frame->height, static_cast<qsizetype>(frame->stride),
               QImage::Format_RGB888)
            .scaled(kWidth, kHeight);
    view.setKeepsAspect(false);
    view.show();
    // Given after the view has its GL context, this time.
    ASSERT_TRUE(spinUntil([&] { return view.context() != nullptr && view.context()->isValid(); }));
    view.setMovie(movie.get());
    movie->setCurrentTime(MovieTime::fromValue(300));
    const auto matchesUpright = [&](const QImage& drawn) {
        // Inside the colour bars and the band of hues near the bottom, off every edge that
        // scaling softens; upside down, the band would be near the top.
        for (const int y : {45, 195}) {
            for (const int x : {120, 360, 520}) {
                if (!near(drawn.pixelColor(x, y), reference.pixelColor(x, y)))
                    return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(spinUntil([&] { return matchesUpright(view.grabFramebuffer()); })) << keptGrab(view, "upright");
}

TEST_F(MovieRenderWidgetTest, paintsThePlaceholderByTheSameRule)
{
    QImage picture(100, 100, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    auto placeholder = MoviePlayback::placeholder(picture);
    view.setMovie(placeholder.get());
    view.show();
    EXPECT_TRUE(spinUntil([&] {
        return near(pixel(view, kWidth / 2, kHeight / 2), Qt::blue) && near(pixel(view, 4, 4), Qt::black);
    })) << keptGrab(view, "placeholder");
    view.setKeepsAspect(false);
    EXPECT_TRUE(spinUntil([&] { return near(pixel(view, 4, 4), Qt::blue); })) << keptGrab(view, "placeholder-filled");
}

TEST_F(MovieRenderWidgetTest, aMovieGoingAwayLeavesTheViewBlack)
{
    auto movie = openRendered("steps.mp4");
    view.setMovie(movie.get());
    view.setKeepsAspect(false);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return near(pixel(view, kWidth / 2, kHeight / 2), Qt::red); }));
    movie.reset();
    EXPECT_EQ(view.movie(), nullptr);
    EXPECT_TRUE(spinUntil([&] { return near(pixel(view, kWidth / 2, kHeight / 2), Qt::black); }));
}

// A movie load leaves on the terminal the program's own log lines (mpv's warnings and errors
// among them) and nothing that the sound libraries or the probe of hardware decoders print by
// themselves, on a machine with a sound device or without.
TEST(MoviePlaybackTerminal, aMovieDrawnAndHeardPrintsOnlyTheProgramsLogLines)
{
    const platform::testpeers::ScratchFolder home;  // no mpv configuration of the user's
    const std::filesystem::path runtime = home.path() / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);

    const auto result = platform::testpeers::runCommand({"env", "XDG_CONFIG_HOME=" + (home.path() / "config").string(),
                                                         "XDG_RUNTIME_DIR=" + runtime.string(), moviePlaybackPeer,
                                                         playbackTestMovie("tone.mp4").string(), "draw"},
                                                        std::chrono::minutes(2));

    EXPECT_EQ(result.exitStatus, 0) << result.output;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.starts_with("mpv ")) << "printed: " << line;
}

}  // namespace
