/*
 * Exercises MoviePlayerView by itself, with no controller around it. The tests cover loading
 * sample movies and unplayable paths, end-of-movie reporting, seeks and skips, keys and the wheel,
 * rate carry-over, pausing around a processing notification, and the volume and aspect
 * preferences. Times are read from loadedMovie() in units of 1/600 s, and the posted notifications
 * are counted with PlayerNotifications. After a step that playback finishes on its own,
 * spinUntil(settled) waits before the checks that must still hold.
 */
#include "MoviePlayerView.h"
#include "PlayerViewTestSupport.h"

#include "MovieAttributeExtension.h"
#include "UserDefaultsExtension.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <fstream>

namespace cinebrook::testing {
namespace {

using platform::movie::MovieTime;

// Short names for the three notifications these tests count or watch.
constexpr const char* kEnd = MoviePlayerView::movieDidEndNotification;
constexpr const char* kRate = MoviePlayerView::movieRateDidChangedNotification;
constexpr const char* kFrame = MoviePlayerView::movieFrameDidChangedNotification;

std::int64_t currentValue(const MoviePlayerView& view)
{
    return view.loadedMovie()->currentTime().value;
}

// One row per sample movie, giving what the view must report once the movie is loaded.
struct Facts {
    const char* movie;
    std::int64_t duration;  // -1: not compared (movies with sound end where their last sound packet does)
    QSize naturalSize;
    bool hasDuration;
    bool hasImage;
};

class MoviePlayerViewTest : public PlayerViewTest {};

TEST_F(MoviePlayerViewTest, loadsEachMovieWithTheLibrarysDurationAndShownSize)
{
    // Durations are in 1/600 s: 300 is half a second and 60000 is 100 s. half-second.mp4 has a
    // duration value of 300, yet hasDuration() must be false for it. The sound-only files have a
    // zero natural size and no image.
    const Facts table[] = {
        {"clip.mp4", -1, {320, 240}, true, true},
        {"clip.mkv", -1, {320, 240}, true, true},
        {"anamorphic.mp4", 600, {320, 120}, true, true},
        {"rotated.mp4", 600, {120, 160}, true, true},
        {"half-second.mp4", 300, {160, 120}, false, true},
        {"hundred-seconds.mp4", 60000, {64, 48}, true, true},
        {"sound-only.m4a", -1, {0, 0}, true, false},
        {"cover-art.mp3", -1, {0, 0}, true, false},
    };
    for (const Facts& facts : table) {
        view_->setPlayerView(recordFor(testMovie(facts.movie)), false);
        ASSERT_TRUE(view_->hasMovie()) << facts.movie;
        EXPECT_TRUE(view_->isAvailable()) << facts.movie;
        // A row with -1 skips only the exact duration. The scale of 600 is still checked for every
        // movie.
        if (facts.duration >= 0) {
            EXPECT_EQ(view_->loadedMovie()->duration().value, facts.duration) << facts.movie;
        }
        EXPECT_EQ(view_->loadedMovie()->duration().scale, 600) << facts.movie;
        EXPECT_EQ(view_->loadedMovie()->naturalSize(), facts.naturalSize) << facts.movie;
        EXPECT_EQ(view_->hasDuration(), facts.hasDuration) << facts.movie;
        EXPECT_EQ(view_->hasImage(), facts.hasImage) << facts.movie;
    }
}

TEST_F(MoviePlayerViewTest, anUnplayableItemShowsThePlaceholderAndNeverPlays)
{
    const auto folder = testMovie("clip.mp4").parent_path();
    const auto broken = std::filesystem::temp_directory_path() / ("broken-" + std::to_string(::getpid()) + ".mp4");
    std::ofstream(broken) << "no movie in here";
    // Four kinds of unplayable path: a folder, a file that does not exist, a text file named .mp4,
    // and a truncated movie.
    for (const auto& path : {folder, folder / "deleted.mp4", broken, folder / "truncated.mp4"}) {
        // Loading still succeeds and gives a movie. That movie is the no-movie placeholder
        // picture, whose size becomes the natural size checked below.
        EXPECT_TRUE(view_->setPlayerView(recordFor(path), true)) << path;
        EXPECT_TRUE(view_->hasMovie()) << path;
        EXPECT_TRUE(view_->hasImage()) << path;
        EXPECT_FALSE(view_->hasDuration()) << path;
        EXPECT_FALSE(view_->isAvailable()) << path;
        EXPECT_FALSE(view_->isPlaying()) << path;
        EXPECT_FALSE(view_->isCurrentPlaying()) << path;
        EXPECT_EQ(view_->loadedMovie()->naturalSize(), QImage(QStringLiteral(":/images/image_nomovie.png")).size());
    }
    std::filesystem::remove(broken);
}

struct RateReport {
    std::string name;
    bool isPlaying;
    bool isEndFrame;
};

TEST_F(MoviePlayerViewTest, aMovieEndingByItselfReportsTheRateFirstAndKeepsTheFlag)
{
    std::vector<RateReport> reports;
    auto& center = platform::NotificationCenter::defaultCenter();
    std::vector<platform::NotificationCenter::Token> tokens;
    for (const char* name : {kRate, kEnd})
        tokens.push_back(center.addObserver(name, nullptr, [&](const platform::Notification& notification) {
            reports.push_back({notification.name, view_->isPlaying(), view_->isEndFrame()});
        }));
    // The rate is chosen before the load, so at twice the speed the clip reaches its end sooner.
    view_->setMovieRate(2.0f);
    load(testMovie("clip.mp4"), true);
    ASSERT_TRUE(spinUntil([&] { return !reports.empty() && reports.back().name == kEnd; }));
    for (const auto token : tokens)
        center.removeObserver(token);

    // Three reports come in order: the rate change on starting, the rate change on stopping
    // (already at the end frame), and then the end.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].name, kRate);
    EXPECT_TRUE(reports[0].isPlaying);
    EXPECT_EQ(reports[1].name, kRate);
    EXPECT_FALSE(reports[1].isPlaying);
    EXPECT_TRUE(reports[1].isEndFrame);
    // After the end, isPlaying is false but isCurrentPlaying stays true. The end is at 2 s of the
    // clip.
    EXPECT_TRUE(view_->isCurrentPlaying());
    EXPECT_EQ(view_->movieCurrentTimeSec(), 2);

    EXPECT_FALSE(view_->isContinuePlaying());
    // optPlayRepeat at 1 turns isContinuePlaying on.
    userDefaultsExtension_::setDefaultIntValue(1, QStringLiteral("optPlayRepeat"));
    EXPECT_TRUE(view_->isContinuePlaying());
}

TEST_F(MoviePlayerViewTest, afterTheEndASeekStaysStoppedAndPlayStartsFromTheStart)
{
    view_->setMovieRate(2.0f);
    load(testMovie("clip.mp4"), true);
    ASSERT_TRUE(spinUntil([&] { return view_->isEndFrame(); }));

    // Seeking to 1 s (600) after the end sets the time at once. The movie must not start playing,
    // and the time must stay at 600 once playback settles.
    view_->setMovieCurrentTimeWithSecond(1.0f);
    EXPECT_EQ(currentValue(*view_), 600);
    ASSERT_TRUE(spinUntil([&] { return settled(); }));
    EXPECT_FALSE(view_->isPlaying());
    EXPECT_EQ(currentValue(*view_), 600);

    view_->gotoMovieTime(MoviePlayerView::movieEnd);
    ASSERT_TRUE(view_->isEndFrame());
    // Playing from the end frame restarts at 0 instead of staying at the end.
    view_->setMoviePlay(true);
    EXPECT_TRUE(view_->isPlaying());
    EXPECT_EQ(view_->movieCurrentTimeSec(), 0);
    // And it plays to the end again.
    PlayerNotifications notifications(*view_);
    EXPECT_TRUE(spinUntil([&] { return notifications.count(kEnd) == 1; }));
}

struct Skip {
    std::int64_t from;
    bool playing;
    float seconds;
    std::int64_t landsOn;
    bool playingAfter;
};

// 100 s at one frame a second; positions in units of 1/600 s.
TEST_F(MoviePlayerViewTest, skipsFromTheWholeSecondAndParksAtEitherEnd)
{
    // Each skip starts from the whole second below from: 6540 (10.9 s) uses 10 s, so -5 gives 5 s
    // (3000) and +5 gives 15 s (9000). Going past 100 s parks the movie at 60000 and stops it.
    // 59999 uses 99 s, so +1 gives exactly 100 s. A skip to before 0 clamps to 0 and keeps
    // playing.
    const Skip table[] = {
        {6540, false, -5.0f, 3000, false},    // 10.9 s back 5: 5.0 s
        {6540, false, 5.0f, 9000, false},     // 10.9 s on 5: 15.0 s
        {6540, true, -5.0f, 3000, true},
        {6540, true, 95.0f, 60000, false},    // past the end: parked there, stopped
        {59999, true, 1.0f, 60000, false},    // exactly to the end
        {1200, true, -5.0f, 0, true},         // before the start: 0
    };
    load(testMovie("hundred-seconds.mp4"), false);
    for (const Skip& skip : table) {
        // setMovieCurrentTime takes the 1/600 s value, not seconds.
        view_->setMovieCurrentTime(static_cast<double>(skip.from));
        view_->setMoviePlay(skip.playing);
        // A new counter for each row keeps the counts to that row's skip.
        PlayerNotifications notifications(*view_);
        view_->skipMovieTime(skip.seconds);
        EXPECT_EQ(currentValue(*view_), skip.landsOn) << skip.from << " by " << skip.seconds;
        EXPECT_EQ(view_->isPlaying(), skip.playingAfter) << skip.from << " by " << skip.seconds;
        EXPECT_EQ(view_->isCurrentPlaying(), skip.playingAfter) << skip.from << " by " << skip.seconds;
        // Every skip posts exactly one frame change, even one that parks at the end.
        EXPECT_EQ(notifications.count(kFrame), 1);
        ASSERT_TRUE(spinUntil([&] { return settled(); }));
        // Parking at the end by a skip never reports the movie's end.
        EXPECT_EQ(notifications.count(kEnd), 0) << skip.from << " by " << skip.seconds;
    }
}

void press(QWidget& view, int key, Qt::KeyboardModifiers modifiers, bool* accepted = nullptr)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&view, &event);
    if (accepted != nullptr)
        *accepted = event.isAccepted();
}

TEST_F(MoviePlayerViewTest, arrowKeysSkipGoToEitherEndOrAreSwallowed)
{
    load(testMovie("hundred-seconds.mp4"), false);
    view_->setMovieCurrentTime(6540.0);
    press(*view_, Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(currentValue(*view_), 9000);  // the default interval, 5 s
    // From 15 s (9000) back 5 s gives 10 s (6000).
    press(*view_, Qt::Key_Left, Qt::NoModifier);
    EXPECT_EQ(currentValue(*view_), 6000);

    view_->setMoviePlay(true);
    // Shift-Left goes to the start and leaves the movie playing.
    press(*view_, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(currentValue(*view_), 0);
    EXPECT_TRUE(view_->isPlaying());

    PlayerNotifications notifications(*view_);
    // Shift-Right parks at the end frame and stops, and it must not post the end notification.
    press(*view_, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(view_->isEndFrame());
    EXPECT_FALSE(view_->isPlaying());
    EXPECT_FALSE(view_->isCurrentPlaying());
    ASSERT_TRUE(spinUntil([&] { return settled(); }));
    EXPECT_EQ(notifications.count(kEnd), 0);

    struct Passing {
        int key;
        bool passedOn;
    };
    // Up and Down are accepted although they move nothing here. Escape and A are left unaccepted,
    // so they pass on to the view's parents.
    for (const Passing passing : {Passing{Qt::Key_Up, false}, Passing{Qt::Key_Down, false},
                                  Passing{Qt::Key_Escape, true}, Passing{Qt::Key_A, true}}) {
        bool accepted = false;
        press(*view_, passing.key, Qt::NoModifier, &accepted);
        EXPECT_EQ(!accepted, passing.passedOn) << passing.key;
    }
}

TEST_F(MoviePlayerViewTest, theChosenRateActsAtOnceAndCarriesOverToTheNextItem)
{
    load(testMovie("hundred-seconds.mp4"), true);
    // The new rate reaches the loaded movie's rate and its player speed at once.
    view_->setMovieRate(2.0f);
    EXPECT_EQ(view_->loadedMovie()->rate(), 2.0f);
    EXPECT_EQ(view_->loadedMovie()->playerSpeed(), 2.0);
    // The next item loaded takes the same rate without it being set again.
    load(testMovie("clip.mkv"), true);
    EXPECT_EQ(view_->playRate(), 2.0f);
    EXPECT_EQ(view_->loadedMovie()->playerSpeed(), 2.0);
    EXPECT_EQ(view_->loadedMovie()->rate(), 2.0f);
    // Chosen while stopped, it waits for the next play.
    view_->setMoviePlay(false);
    view_->setMovieRate(0.5f);
    // Choosing a rate does not start playback by itself.
    EXPECT_FALSE(view_->isPlaying());
    view_->setMoviePlay(true);
    EXPECT_EQ(view_->loadedMovie()->playerSpeed(), 0.5);
}

TEST_F(MoviePlayerViewTest, theTimeReadRightAfterASeekIsItsTarget)
{
    load(testMovie("hundred-seconds.mp4"), false);
    PlayerNotifications notifications(*view_);
    // The fraction is dropped, not rounded: 6540.7 gives 6540, and 10.9 s reads as second 10.
    view_->setMovieCurrentTime(6540.7);
    EXPECT_EQ(currentValue(*view_), 6540);
    EXPECT_EQ(view_->movieCurrentTimeSec(), 10);
    // 12.5 s times 600 gives 7500.
    view_->setMovieCurrentTimeWithSecond(12.5f);
    EXPECT_EQ(currentValue(*view_), 7500);
    view_->gotoMovieTime(MoviePlayerView::movieStart);
    EXPECT_EQ(currentValue(*view_), 0);
    // Each of the three seeks posts one frame change, before the time is read back.
    EXPECT_EQ(notifications.count(kFrame), 3);
    ASSERT_TRUE(spinUntil([&] { return settled(); }));
    // After settling, the time is still the target, and no late position has replaced it.
    EXPECT_EQ(currentValue(*view_), 0);
}

enum class Before { Playing, Stopped, Ended };

struct ProcCase {
    Before before;
    bool playsAfter;
};

TEST_F(MoviePlayerViewTest, pausesAroundAnOperationAndResumesOnlyWhatPlayed)
{
    // A start of the processing notification must stop any movie. Its end resumes only a movie
    // that was playing before, and an ended movie keeps its end flag.
    for (const ProcCase proc : {ProcCase{Before::Playing, true}, ProcCase{Before::Stopped, false},
                                ProcCase{Before::Ended, false}}) {
        load(testMovie("hundred-seconds.mp4"), proc.before == Before::Playing);
        if (proc.before == Before::Ended) {
            view_->setMoviePlay(true);
            // 60000 is the 100 s end of hundred-seconds.mp4.
            view_->setMovieCurrentTime(60000.0);
        }
        movieAttributeExtension_::postMovieProcDidChangedNotification(true);
        EXPECT_FALSE(view_->isPlaying());
        movieAttributeExtension_::postMovieProcDidChangedNotification(false);
        EXPECT_EQ(view_->isPlaying(), proc.playsAfter);
        EXPECT_EQ(view_->isCurrentPlaying(), proc.playsAfter);
        EXPECT_EQ(view_->isEndFrame(), proc.before == Before::Ended);
    }
}

TEST_F(MoviePlayerViewTest, theCurrentFrameComesFromTheFileAtTheCurrentTime)
{
    load(testMovie("colour-steps.mp4"), false);
    struct Step {
        float second;
        QColor colour;
    };
    for (const Step step : {Step{0.5f, Qt::red}, Step{1.5f, QColor(0, 255, 0)}, Step{2.5f, Qt::blue}}) {
        view_->setMovieCurrentTimeWithSecond(step.second);
        // The frame is taken from the file at the view's current time, apart from anything the
        // view drew. So this checks the seek target, not the rendering.
        const QImage frame = movieAttributeExtension_::createMovieFrameImageAtTime(
            *view_->loadedMovie()->file(), static_cast<float>(view_->loadedMovie()->currentTime().seconds()));
        ASSERT_FALSE(frame.isNull());
        const QColor centre = frame.pixelColor(frame.width() / 2, frame.height() / 2);
        // Each channel may be off by 30 from the pure colour.
        EXPECT_NEAR(centre.red(), step.colour.red(), 30) << step.second;
        EXPECT_NEAR(centre.green(), step.colour.green(), 30) << step.second;
        EXPECT_NEAR(centre.blue(), step.colour.blue(), 30) << step.second;
    }
}

TEST_F(MoviePlayerViewTest, volumeAndShapeFollowThePreferences)
{
    // The volume preference is applied at load and followed live afterwards without a reload.
    userDefaultsExtension_::setDefaultFloatValue(0.25f, QStringLiteral("optPlayVolume"));
    load(testMovie("clip.mp4"), false);
    EXPECT_EQ(view_->loadedMovie()->volume(), 0.25f);
    userDefaultsExtension_::setDefaultFloatValue(0.75f, QStringLiteral("optPlayVolume"));
    EXPECT_EQ(view_->loadedMovie()->volume(), 0.75f);
    // The aspect is kept by default, and keepsAspect follows the preference at once.
    EXPECT_TRUE(view_->keepsAspect());
    userDefaultsExtension_::setDefaultBoolValue(false, QStringLiteral("optMovieKeepAspect"));
    EXPECT_FALSE(view_->keepsAspect());
}

void turnWheel(QWidget& view, QPoint angleDelta)
{
    // The wheel event has an angle delta, no pixel delta and no inversion, sent at (10,10) in the
    // view.
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &event);
}

TEST_F(MoviePlayerViewTest, eachWholeNotchOfTheWheelStepsOneFrame)
{
    load(testMovie("hundred-seconds.mp4"), false);
    view_->setMovieCurrentTime(6000.0);
    std::vector<std::int64_t> timesWhenPosted;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kFrame, view_.get(), [&](const platform::Notification&) { timesWhenPosted.push_back(currentValue(*view_)); });
    struct Turn {
        QPoint delta;
        std::int64_t landsOn;
    };
    // 120 is one notch, and one frame of hundred-seconds.mp4 is 600. Downward moves forward and
    // upward moves back. Half notches add up to a step. Sideways turns are ignored.
    const Turn turns[] = {
        {{0, -120}, 6600},  // down: forward
        {{0, 120}, 6000},   // up: back
        {{0, -60}, 6000},   // half a notch waits for the other half
        {{0, -60}, 6600},
        {{0, -240}, 7800},  // two notches, two frames
        {{120, 0}, 7800},   // sideways: nothing
    };
    for (const Turn& turn : turns) {
        turnWheel(*view_, turn.delta);
        EXPECT_EQ(currentValue(*view_), turn.landsOn) << turn.delta.x() << "," << turn.delta.y();
    }
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    // Posted before each step with vertical movement, while the time was still the old one.
    EXPECT_EQ(timesWhenPosted, (std::vector<std::int64_t>{6000, 6600, 6000, 6000, 6600}));
}

TEST_F(MoviePlayerViewTest, aRightClickOpensTheContextMenu)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Full Screen"));
    // The menu becomes the view's context menu, and a right-click event on the shown view must
    // make it visible.
    view_->setCmMovieView(&menu);
    view_->resize(200, 100);
    view_->show();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), view_->mapToGlobal(QPoint(20, 20)));
    QCoreApplication::sendEvent(view_.get(), &event);
    EXPECT_TRUE(menu.isVisible());
    // The menu is hidden so that it does not outlive the test on screen.
    menu.hide();
}

}  // namespace
}  // namespace cinebrook::testing
