#include "MoviePlayback.h"
#include "MovieRenderWidget.h"
#include "PlaybackTestSupport.h"
#include "Readiness.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <mpv/client.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

using platform::movie::MoviePlayback;
using platform::movie::MovieRenderWidget;
using platform::movie::MovieTime;
using platform::movie::testing::playbackTestMovie;
using platform::movie::testing::spinUntil;

// A stop tells mpv to stand still even when the movie already counts as stopped, so that mpv,
// should it ever play on its own, is brought back to what the program shows; and a stop that
// comes after mpv played to its end, before the movie read mpv's report of it, leaves the movie
// at its end. mpv is reached through the handle the movie draws with, which needs a display
// with OpenGL.
namespace {

bool mpvPaused(const MoviePlayback& movie)
{
    int paused = -1;
    mpv_get_property(movie.renderHandle(), "pause", MPV_FORMAT_FLAG, &paused);
    return paused == 1;
}

double mpvSeconds(const MoviePlayback& movie)
{
    double seconds = -1.0;
    mpv_get_property(movie.renderHandle(), "time-pos", MPV_FORMAT_DOUBLE, &seconds);
    return seconds;
}

bool mpvAtEnd(const MoviePlayback& movie)
{
    int reached = 0;
    return mpv_get_property(movie.renderHandle(), "eof-reached", MPV_FORMAT_FLAG, &reached) >= 0 && reached == 1;
}

// mpv set playing by something other than the movie's own commands; true once its clock runs.
bool playBehindTheMoviesBack(const MoviePlayback& movie)
{
    const double from = mpvSeconds(movie);
    int playing = 0;
    if (mpv_set_property(movie.renderHandle(), "pause", MPV_FORMAT_FLAG, &playing) < 0)
        return false;
    return spinUntil([&] { return mpvSeconds(movie) > from + 0.1; });
}

struct StopCase {
    const char* name;
    // How the movie came to stand still, as far as it knows.
    std::function<void(MoviePlayback&)> standStill;
    // The command that must stop mpv.
    std::function<void(MoviePlayback&)> stop;
};

void PrintTo(const StopCase& stopCase, std::ostream* out) { *out << stopCase.name; }

void neverPlayed(MoviePlayback& movie) { movie.setCurrentTime(MovieTime::fromValue(180)); }

void playedThenStopped(MoviePlayback& movie)
{
    movie.play();
    if (!spinUntil([&] { return movie.currentTime().value > 60; }))
        throw std::runtime_error("the movie did not play");
    movie.stop();
}

class DrawnMovieTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string reason;
        movie = MoviePlayback::open(playbackTestMovie("steps.mp4"), {true, "null", ""}, reason);
        ASSERT_NE(movie, nullptr) << reason;
        view.resize(320, 240);
        view.setMovie(movie.get());
        view.show();
        ASSERT_TRUE(spinUntil([this] { return !movie->isSeeking(); })) << "loaded once drawn";
    }

    MovieRenderWidget view;
    std::unique_ptr<MoviePlayback> movie;
};

class MoviePlaybackStopTest : public DrawnMovieTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(MoviePlaybackStopTest, aStopPausesMpvThatPlaysWhileTheMovieCountsAsStopped)
{
    GetParam().standStill(*movie);
    ASSERT_TRUE(spinUntil([this] { return !movie->isSeeking(); }));
    ASSERT_EQ(movie->rate(), 0.0f);
    int rateReports = 0;
    QObject::connect(movie.get(), &MoviePlayback::rateChanged, movie.get(), [&rateReports] { ++rateReports; });
    ASSERT_TRUE(playBehindTheMoviesBack(*movie));

    GetParam().stop(*movie);

    EXPECT_TRUE(mpvPaused(*movie));
    EXPECT_EQ(movie->rate(), 0.0f);
    EXPECT_EQ(rateReports, 0) << "stopped before and after";
}

INSTANTIATE_TEST_SUITE_P(
    Stops, MoviePlaybackStopTest,
    ::testing::Values(StopCase{"StopAfterPlaying", playedThenStopped, [](MoviePlayback& movie) { movie.stop(); }},
                      StopCase{"StopBeforeEverPlaying", neverPlayed, [](MoviePlayback& movie) { movie.stop(); }},
                      StopCase{"RateZero", playedThenStopped, [](MoviePlayback& movie) { movie.setRate(0.0f); }},
                      StopCase{"FrameStep", neverPlayed, [](MoviePlayback& movie) { movie.stepFrames(1); }}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// The movie still counts as playing when the stop comes: it stands at the end mpv reached, not at
// the last frame's time, so that the program's next play starts from the start. The stop came
// first as far as the movie knows: no end is reported, neither then nor once mpv's reports
// waiting by then have been read.
TEST_F(DrawnMovieTest, aStopAfterMpvPlayedToItsEndUnheardLeavesTheMovieAtItsEnd)
{
    movie->setCurrentTime(MovieTime::fromValue(1500));
    ASSERT_TRUE(spinUntil([this] { return !movie->isSeeking(); }));
    int ends = 0;
    QObject::connect(movie.get(), &MoviePlayback::reachedEnd, movie.get(), [&ends] { ++ends; });
    movie->play();
    // The wait holds the event loop, as a busy program would: the movie reads none of mpv's
    // reports meanwhile.
    ASSERT_TRUE(platform::testpeers::waitUntil([this] { return mpvAtEnd(*movie); }, std::chrono::seconds(30))) << "mpv played to its end";
    ASSERT_NE(movie->rate(), 0.0f) << "unheard";

    movie->stop();

    EXPECT_TRUE(movie->isAtEnd());
    EXPECT_EQ(movie->currentTime().value, movie->duration().value);
    EXPECT_EQ(movie->rate(), 0.0f);
    QCoreApplication::processEvents();
    EXPECT_TRUE(movie->isAtEnd());
    movie->play();
    EXPECT_EQ(movie->rate(), 0.0f) << "playing at the end plays nothing";
    EXPECT_EQ(movie->currentTime().value, movie->duration().value);
    EXPECT_EQ(ends, 0);
}

}  // namespace
