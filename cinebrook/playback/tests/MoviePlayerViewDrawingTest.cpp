/*
 * Checks what a movie player view draws and which mouse moves it reports. The fixture gives the
 * view the outputs {true, "null", ""}, sizes it to 640 by 240 and shows it. Each test loads a
 * sample movie through recordFor and testMovie, drives the view, and polls with spinUntil until
 * the grabbed framebuffer or the counted notifications match. When a drawing check fails, the
 * frame is saved as a PNG so it can be looked at.
 */
#include "MoviePlayerView.h"
#include "PlayerViewTestSupport.h"

#include "UserDefaultsExtension.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cstdlib>

namespace cinebrook::testing {
namespace {

// The sampling points in shows() are worked out from these sizes, so they must match the size
// SetUp gives the view. At 640 by 240 the samples are (320,120), (3,120) and (636,120).
constexpr int kWidth = 640;
constexpr int kHeight = 240;

// Compares red, green and blue separately, each within 40, and ignores alpha. For example,
// (30,10,0) counts as black but (50,0,0) does not.
bool near(QColor seen, QColor wanted)
{
    constexpr int tolerance = 40;
    return std::abs(seen.red() - wanted.red()) <= tolerance && std::abs(seen.green() - wanted.green()) <= tolerance &&
           std::abs(seen.blue() - wanted.blue()) <= tolerance;
}

class MoviePlayerViewDrawingTest : public PlayerViewTest {
protected:
    void SetUp() override
    {
        PlayerViewTest::SetUp();
        view_->setMovieOutputs({true, "null", ""});
        view_->resize(kWidth, kHeight);
        view_->show();
    }

    // Whether the grabbed frame shows red in the middle and the wanted colour at both sides.
    bool shows(QColor sides)
    {
        // Each poll from spinUntil grabs afresh, so it sees the latest frame the view drew.
        const QImage frame = view_->grabFramebuffer();
        // The centre must show the movie's red. The two edge samples tell black bars beside a kept
        // aspect from a picture stretched to fill the view (red).
        return near(frame.pixelColor(kWidth / 2, kHeight / 2), Qt::red) &&
               near(frame.pixelColor(3, kHeight / 2), sides) && near(frame.pixelColor(kWidth - 4, kHeight / 2), sides);
    }

    std::string keptFrame(const char* name)
    {
        // The process id keeps runs happening at the same time from writing over each other's
        // picture.
        const std::string path = "/tmp/" + std::string(name) + "-" + std::to_string(::getpid()) + ".png";
        view_->grabFramebuffer().save(QString::fromStdString(path));
        // gtest evaluates a streamed failure message only when the expectation fails, so the frame
        // is written only then.
        return "the frame drawn is kept in " + path;
    }
};

TEST_F(MoviePlayerViewDrawingTest, drawsThePausedFrameWithBarsOrFilledAsThePreferenceSays)
{
    view_->setPlayerView(recordFor(testMovie("colour-steps.mp4")), false);
    // Half a second into colour-steps.mp4 the frame is red, which the centre sample in shows()
    // relies on.
    view_->setMovieCurrentTimeWithSecond(0.5f);
    EXPECT_TRUE(spinUntil([&] { return shows(Qt::black); })) << keptFrame("kept-aspect");
    // No call to the view follows this preference change, so the next poll passes only if the view
    // redraws filled by itself.
    userDefaultsExtension_::setDefaultBoolValue(false, QStringLiteral("optMovieKeepAspect"));
    EXPECT_TRUE(spinUntil([&] { return shows(Qt::red); })) << keptFrame("filled");
}

void moveMouseTo(QWidget& view, QPointF global)
{
    const QPointF local = view.mapFromGlobal(global);
    QMouseEvent event(QEvent::MouseMove, local, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
}

TEST_F(MoviePlayerViewDrawingTest, inFullScreenOnlyMovesOfMoreThanTwoPointsAreReported)
{
    view_->setPlayerView(recordFor(testMovie("clip.mp4")), false);
    view_->showFullScreen();
    ASSERT_TRUE(spinUntil([&] { return view_->isFullScreen(); }));
    // The test posts the full-screen change itself, once the window reports being full screen.
    platform::NotificationCenter::defaultCenter().post(MoviePlayerView::windowFullScreenDidChangedNotification,
                                                       view_.get());
    const char* moved = MoviePlayerView::windowMouseDidMovedNotification;
    // From wherever the pointer was before (the server's own moves may have come first).
    moveMouseTo(*view_, {100.0, 100.0});
    // Counting starts after the first move, so that move only sets where the pointer was.
    PlayerNotifications notifications(*view_);
    // Going by the expected counts, each move is measured per axis from the move before it.
    // (100,100) to (102,98), and then to (104,100), change each axis by 2 and are not reported,
    // although the second pair is about 2.8 apart in a straight line.
    moveMouseTo(*view_, {102.0, 98.0});
    moveMouseTo(*view_, {104.0, 100.0});
    EXPECT_EQ(notifications.count(moved), 0);
    // A change of 3 along y alone is reported.
    moveMouseTo(*view_, {104.0, 103.0});
    EXPECT_EQ(notifications.count(moved), 1);
    // A change of 3 along x alone is reported as well, which makes two.
    moveMouseTo(*view_, {101.0, 103.0});
    EXPECT_EQ(notifications.count(moved), 2);

    view_->showNormal();
    ASSERT_TRUE(spinUntil([&] { return !view_->isFullScreen(); }));
    platform::NotificationCenter::defaultCenter().post(MoviePlayerView::windowFullScreenDidChangedNotification,
                                                       view_.get());
    // Out of full screen even a 50-point move is not reported, so the count stays at two.
    moveMouseTo(*view_, {10.0, 10.0});
    moveMouseTo(*view_, {60.0, 60.0});
    EXPECT_EQ(notifications.count(moved), 2);
}

}  // namespace
}  // namespace cinebrook::testing
