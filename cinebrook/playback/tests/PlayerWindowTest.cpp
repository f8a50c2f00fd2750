/*
 * Drives the player window through movie loads, scale commands, full screen, closing, quitting,
 * showing and always on top, and checks its geometry, Qt's window states, posted notifications,
 * saved preferences and the pixels on screen. Each test builds on PlayerWindowTest, which adds a
 * drawn movie output to the player fixture and helpers that measure the parts of the window above
 * and below the movie. Most waits go through spinUntil, because geometry and window state change
 * only after the event loop and the X server have answered. Shortcuts are sent through the X
 * server with xdotool, and a helper thread samples the screen where the order of mapping and
 * drawing matters.
 */
#include "PlayerTestSupport.h"

#include "CommandResult.h"
#include "Defaults.h"
#include "MenuItemAlwaysOnTop.h"
#include "MoviePlayback.h"
#include "PlayerViewTestSupport.h"
#include "RectText.h"
#include "ScreenArea.h"
#include "UserDefaultsExtension.h"

#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ostream>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The player window on a real X server without a window manager: its size for a movie, full
// screen in the same window, and always on top.
namespace cinebrook::testing {
namespace {

// Short names for the two window notifications that PostedNotifications records below.
constexpr const char* changed = FullScreenWindow::windowFullScreenDidChangedNotification;
constexpr const char* closed = FullScreenWindow::windowFullScreenDidClosedNotification;

class PlayerWindowTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // Unlike the view fixture's false, the first output field is turned on here; later tests
        // read colours off the drawn movie, on screen and in the framebuffer.
        view().setMovieOutputs({true, "null", ""});
    }

    // Loads the fixture, paused, into a shown player window standing at the frame.
    void showMovie(const char* movie, const QRect& frame) {
        const std::vector<ObjectRef> items = importMovies({movie});
        // An ASSERT here returns from showMovie only; the calling test keeps running after a fatal
        // failure.
        ASSERT_EQ(items.size(), 1u);
        viewPlayer().setPlayerView(items[0], false, true, false);
        playerWindow().setGeometry(frame);
        // Both must hold at once: the load and the new geometry each finish through the event
        // loop, in either order.
        ASSERT_TRUE(spinUntil([&] { return settled() && playerWindow().geometry() == frame; }));
    }

    // Requires a child named playerBar, since findChild's result is dereferenced without a check.
    QWidget& bar() { return *playerWindow().findChild<QWidget*>(QStringLiteral("playerBar")); }
    // What the window has over and under the movie.
    int heightAbove() { return view().mapTo(&playerWindow(), QPoint(0, 0)).y(); }
    // Whatever is neither above the movie nor the movie itself; for example, with a window 400
    // high and a view at y 25 that is 330 high, 45 remain.
    int heightBelow() { return playerWindow().height() - heightAbove() - view().height(); }
    QRect screenGeometry() { return playerWindow().screen()->geometry(); }
    QRect availableGeometry() { return playerWindow().screen()->availableGeometry(); }
};

// A scale command (tag) applied to a movie in a window standing at the frame before, and the movie
// size the command should give.
struct ScaleCase {
    const char* name;
    const char* movie;
    int tag;
    QSize movieSize;  // empty: fitted to the screen (checked apart)
    QRect before;
};

// Lets gtest print a case by its name in failure messages instead of its bytes.
void PrintTo(const ScaleCase& testCase, std::ostream* out) { *out << testCase.name; }

class PlayerWindowScaleTest : public PlayerWindowTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(PlayerWindowScaleTest, TheMovieGetsItsSizeTimesTheFactorWithinScreenAndMinimum) {
    const ScaleCase& scale = GetParam();
    showMovie(scale.movie, scale.before);
    const int above = heightAbove();
    const int below = heightBelow();
    // Before the scale, the bar is the only thing under the movie.
    EXPECT_EQ(below, bar().height());

    viewPlayer().changeWindowScale(scale.tag);
    QSize wanted = scale.movieSize;
    if (wanted.isEmpty()) {
        // Shrunk to the room the screen leaves, with the movie's shape.
        const int room = availableGeometry().height() - below - above;
        // For example, an available height of 1050 with 40 below and 30 above leaves 980, and the
        // width is lround(1920 × 980 / 1080) = 1742.
        wanted = QSize(static_cast<int>(std::lround(1920.0 * room / 1080.0)), room);
    }
    const QSize minimum = playerWindow().minimumSize();
    // The window's minimum height less its chrome gives the least movie height; with a minimum of
    // 240×200 and 40 + 30 of chrome, a 160×120 half would become 240×130.
    wanted = wanted.expandedTo(QSize(minimum.width(), minimum.height() - below - above));
    // Polls the view's size, not the window's, because the scale command sizes the movie and the
    // window follows.
    ASSERT_TRUE(spinUntil([&] { return view().size() == wanted; }))
        << "movie " << view().width() << "x" << view().height() << ", wanted " << wanted.width() << "x" << wanted.height();
    const QRect after = playerWindow().geometry();
    EXPECT_EQ(after.width(), wanted.width());
    EXPECT_EQ(after.height(), wanted.height() + below + above) << "the bar stays under the movie";
    const QRect area = availableGeometry();
    EXPECT_TRUE(area.contains(after)) << rectText(after).toStdString() << " lies outside " << rectText(area).toStdString();
    // The top and the centre stay where the screen leaves room for the new size.
    EXPECT_EQ(after.top(), std::min(scale.before.top(), area.bottom() + 1 - after.height()));
    // The old centre as a left edge: 284 + (500 − 640) / 2 = 214 for a 640-wide window grown from
    // the low frame.
    const auto centredLeft = static_cast<int>(std::lround(scale.before.x() + (scale.before.width() - after.width()) / 2.0));
    // The left edge is clamped into the available area, and one pixel of slack allows for rounding
    // the half of an odd difference.
    EXPECT_LE(std::abs(after.left() - std::clamp(centredLeft, area.left(), area.right() + 1 - after.width())), 1);
}

// Leaves room below for larger windows, while the second frame's top of 345 forces tall windows to
// move up.
const QRect nearTheTop(700, 100, 500, 400);
const QRect lowOnTheScreen(284, 345, 500, 400);

// The name generator uses each case's name as the test suffix, so the names must stay unique and
// contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Movies, PlayerWindowScaleTest,
    ::testing::Values(ScaleCase{"DoubleOfTheClip", "clip.mp4", ViewPlayer::doubleSize, {640, 480}, nearTheTop},
                      ScaleCase{"ActualSizeOfTheClip", "clip.mp4", ViewPlayer::naturalSize, {320, 240}, nearTheTop},
                      ScaleCase{"HalfOfTheClipMeetsTheMinimum", "clip.mp4", ViewPlayer::halfSize, {160, 120}, nearTheTop},
                      ScaleCase{"DoubleOfTheClipLowDown", "clip.mp4", ViewPlayer::doubleSize, {640, 480}, lowOnTheScreen},
                      ScaleCase{"DoubleOf1080pFitsTheScreen", "long-gop-1080p.mp4", ViewPlayer::doubleSize, {}, nearTheTop},
                      ScaleCase{"ActualSizeOf1080pMovesOntoTheScreen", "long-gop-1080p.mp4", ViewPlayer::naturalSize, {},
                                lowOnTheScreen},
                      ScaleCase{"DoubleOf1080pMovesOntoTheScreen", "long-gop-1080p.mp4", ViewPlayer::doubleSize, {},
                                lowOnTheScreen},
                      ScaleCase{"TripleOf1080pMovesOntoTheScreen", "long-gop-1080p.mp4", ViewPlayer::tripleSize, {},
                                lowOnTheScreen},
                      ScaleCase{"SoundOnlyDouble", "sound-only.m4a", ViewPlayer::doubleSize, {480, 360}, nearTheTop},
                      ScaleCase{"SoundOnlyTriple", "sound-only.m4a", ViewPlayer::tripleSize, {720, 540}, nearTheTop}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

// Half Size halves the movie: the window may be as small as its bar and menus need, not held at
// the size of a small movie.
TEST_F(PlayerWindowTest, HalfSizeOfASmallMovieShowsItAtHalfItsSize) {
    showMovie("clip.mp4", nearTheTop);
    viewPlayer().changeWindowScale(ViewPlayer::halfSize);
    // Only the height is awaited: the width may be held wider than 160 by the window's minimum
    // width, as the next check allows.
    ASSERT_TRUE(spinUntil([&] { return view().height() == 120; }))
        << "movie " << view().width() << "x" << view().height() << " for a half of 160x120";
    EXPECT_EQ(view().width(), std::max(160, playerWindow().minimumWidth()));
    // Bounds the minimum width so half of a 320-wide clip can show within 80 pixels of its own
    // width.
    EXPECT_LE(playerWindow().minimumWidth(), 240) << "the bar's controls need no more";
    viewPlayer().changeWindowScale(ViewPlayer::naturalSize);
    EXPECT_TRUE(spinUntil([&] { return view().size() == QSize(320, 240); })) << "and back to the actual size";
}

// Without a stored frame the window opens with room for a movie of 640x360 at its actual size:
// a 16:9 movie fills the view, with no bars at its sides.
TEST_F(PlayerWindowTest, TheFirstOpeningGivesAMovieOf640By360ItsActualSize) {
    playItem(importMovies({"long-gop-1080p.mp4"}).front());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&playerWindow()));
    EXPECT_EQ(view().size(), QSize(640, 360));
    EXPECT_EQ(heightBelow(), bar().height());
    // The menu bar's height is exactly what lies over the movie.
    EXPECT_EQ(heightAbove(), playerWindow().menuBar()->height()) << "the menus sit over the movie, not in it";
}

TEST_F(PlayerWindowTest, FullScreenCoversTheScreenInTheSameWindowAndEscapeReturns) {
    const QRect windowed(200, 150, 640, 480);
    showMovie("clip.mp4", windowed);
    // Created after the load, so only the posts of the commands below are recorded.
    PostedNotifications posted({changed, closed}, &playerWindow());

    playerWindow().changeFullScreen();
    ASSERT_TRUE(spinUntil([&] { return playerWindow().geometry() == screenGeometry(); }));
    EXPECT_TRUE(playerWindow().isFullScreen());
    EXPECT_FALSE(bar().isVisible());
    EXPECT_FALSE(playerWindow().menuBar()->isVisible());
    ASSERT_TRUE(spinUntil([&] { return view().size() == screenGeometry().size(); })) << "the movie fills the screen";
    // Entering posts only the change; leaving posts the close and then the change, as checked
    // after Escape.
    EXPECT_EQ(posted.names, std::vector<std::string>{changed});
    EXPECT_EQ(player().controls().btnFullScreen->property("imageName").toString(), QStringLiteral("btn_window_full_off"));

    // Asking for full screen while already in it must not replace the saved windowed frame with
    // the screen's.
    playerWindow().setFullScreen(true);
    EXPECT_EQ(playerWindow().oldRect(), windowed) << "entering again keeps the first frame";

    // Cleared so the bar toggles below are checked against an empty record.
    posted.names.clear();
    playerWindow().changeFullScreenWithHideController();
    EXPECT_TRUE(bar().isVisible()) << "the bar toggles";
    EXPECT_TRUE(playerWindow().isFullScreen());
    EXPECT_EQ(playerWindow().geometry(), screenGeometry());
    playerWindow().changeFullScreenWithHideController();
    EXPECT_FALSE(bar().isVisible());
    EXPECT_TRUE(posted.names.empty()) << "the bar's toggle is no full-screen change";

    playerWindow().changeFullScreenWithHideControllerWithTimer();
    EXPECT_TRUE(bar().isVisible()) << "the timer's toggle in full screen";
    playerWindow().changeFullScreenWithHideControllerWithTimer();
    EXPECT_FALSE(bar().isVisible());
    EXPECT_TRUE(posted.names.empty());

    QTest::keyClick(&view(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return playerWindow().geometry() == windowed; }));
    EXPECT_FALSE(playerWindow().isFullScreen());
    EXPECT_TRUE(bar().isVisible());
    EXPECT_TRUE(playerWindow().menuBar()->isVisible());
    EXPECT_EQ(posted.names, (std::vector<std::string>{closed, changed}));
    EXPECT_EQ(player().controls().btnFullScreen->property("imageName").toString(), QStringLiteral("btn_window_full_on"));

    QTest::keyClick(&view(), Qt::Key_Escape);
    playerWindow().changeFullScreenWithHideControllerWithTimer();
    // The record still holds only the two names from leaving full screen.
    EXPECT_EQ(playerWindow().geometry(), windowed) << "Escape, and the timer's toggle, do nothing while windowed";
    EXPECT_FALSE(playerWindow().isFullScreen());
    EXPECT_EQ(posted.names.size(), 2u);
}

// Keys as the X server delivers them to the focused window (through XTest).
void pressKeys(const char* keys) {
    // --clearmodifiers releases held modifier keys first; the keys go to whichever window has
    // focus, which is why the test waits for the player to be active.
    const auto result = platform::testpeers::runCommand({"xdotool", "key", "--clearmodifiers", keys});
    // A fatal failure here returns only from pressKeys.
    ASSERT_EQ(result.exitStatus, 0) << result.output;
}

// The menus' shortcuts work in both forms of the window, though full screen hides its menu bar.
TEST_F(PlayerWindowTest, MenuShortcutsWorkInFullScreenWhereTheMenuBarIsHidden) {
    // Next and previous load after a delay that a movie's end cancels: the two movies played
    // are long.
    const std::vector<ObjectRef> items = importMovies({"clip.mp4", "hundred-seconds.mp4", "hundred-seconds.mkv"});
    ASSERT_EQ(items.size(), 3u);
    // Polls until the window title equals the title of the record at that index.
    const auto shownTitle = [&](std::size_t index) {
        return spinUntil([&] { return playerWindow().windowTitle() == items[index]->stringValue(u"title"); });
    };
    playItem(items[1]);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&playerWindow()));
    const QRect windowed = playerWindow().geometry();

    // From the windowed form this shortcut enters full screen with the bar shown; pressed again in
    // full screen, it hides the bar.
    pressKeys("ctrl+shift+f");
    ASSERT_TRUE(spinUntil([&] { return playerWindow().geometry() == screenGeometry(); }));
    EXPECT_TRUE(playerWindow().isFullScreen());
    EXPECT_TRUE(bar().isVisible()) << "from the windowed form, full screen with the bar";
    EXPECT_FALSE(playerWindow().menuBar()->isVisible());

    pressKeys("ctrl+shift+f");
    EXPECT_TRUE(spinUntil([&] { return !bar().isVisible(); })) << "the bar hidden";
    pressKeys("ctrl+Right");
    EXPECT_TRUE(shownTitle(2)) << "next";
    pressKeys("ctrl+Left");
    EXPECT_TRUE(shownTitle(1)) << "previous";
    EXPECT_TRUE(playerWindow().isFullScreen());

    // Leaves full screen, and the window should return to the frame read at the start.
    pressKeys("ctrl+f");
    EXPECT_TRUE(spinUntil([&] { return !playerWindow().isFullScreen() && playerWindow().geometry() == windowed; }));
    EXPECT_TRUE(playerWindow().menuBar()->isVisible());
}

TEST_F(PlayerWindowTest, CloseInFullScreenOnlyLeavesItAndAWindowedCloseStopsAndSaves) {
    const QRect windowed(220, 160, 660, 500);
    showMovie("hundred-seconds.mp4", windowed);
    mainInterface().mainWindow().show();  // closing the player is then not quitting
    viewPlayer().playMovie();
    ASSERT_TRUE(spinUntil([this] { return playing(); }));
    PostedNotifications posted({changed, closed}, &playerWindow());

    playerWindow().changeFullScreen();
    // Cleared after entering, so the counts below come from the close alone.
    posted.names.clear();
    // close returns false: the close is refused and the window only leaves full screen, staying
    // visible.
    EXPECT_FALSE(playerWindow().close());
    EXPECT_TRUE(playerWindow().isVisible());
    EXPECT_FALSE(playerWindow().isFullScreen());
    ASSERT_TRUE(spinUntil([&] { return playerWindow().geometry() == windowed; }));
    EXPECT_EQ(posted.count(changed), 2);
    EXPECT_EQ(posted.count(closed), 2);
    EXPECT_TRUE(playing()) << "leaving full screen leaves the movie playing";

    posted.names.clear();
    // A windowed close is accepted and hides the window.
    EXPECT_TRUE(playerWindow().close());
    EXPECT_FALSE(playerWindow().isVisible());
    EXPECT_EQ(posted.count(changed), 1);
    EXPECT_EQ(posted.count(closed), 1);
    EXPECT_TRUE(spinUntil([this] { return !playing(); })) << "closing stops the movie";
    EXPECT_NE(view().loadedMovie(), nullptr) << "and keeps it loaded";
    // The preference holds the frame as text; rectFromText gives no value when that text cannot be
    // read, hence the ASSERT before dereferencing.
    const auto saved = rectFromText(QString::fromStdString(
        userDefaultsExtension_::preferences().value(ViewPlayer::playerWindowRectKey).toString()));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, windowed);
}

// What Qt holds of the window's state: the widget's, and the native window's, which is what a
// window manager is told.
struct QtFullScreenState {
    // isFullScreen of the widget, the full-screen flag of the widget's state, and the flag of the
    // native window's states.
    bool widget;
    bool widgetState;
    bool nativeWindow;
};

QtFullScreenState qtFullScreenState(const FullScreenWindow& window) {
    const QWidget& widget = window;
    // windowHandle is non-null only once the widget has a native window; every caller shows the
    // window first.
    return {widget.isFullScreen(), window.windowState().testFlag(Qt::WindowFullScreen),
            window.windowHandle()->windowStates().testFlag(Qt::WindowFullScreen)};
}

// Every command that changes the window's form leaves Qt's state equal to the window's own.
TEST_F(PlayerWindowTest, QtsFullScreenStateFollowsTheWindowsOwnThroughEveryCommand) {
    const QRect windowed(200, 150, 640, 480);
    showMovie("clip.mp4", windowed);
    mainInterface().mainWindow().show();  // closing the player is then not quitting
    struct Step {
        const char* name;
        std::function<void()> command;
        bool fullScreen;  // after the command
    };
    // Each step starts from the state the step before left, so the order is part of the test; the
    // close comes while in full screen and therefore only leaves it, and the window stays visible.
    const Step steps[] = {
        {"full screen", [this] { playerWindow().changeFullScreen(); }, true},
        {"bar shown", [this] { playerWindow().changeFullScreenWithHideController(); }, true},
        {"bar hidden", [this] { playerWindow().changeFullScreenWithHideController(); }, true},
        {"always on top", [this] { player().menuItemAlwaysOnTop().trigger(); }, true},
        {"scale command", [this] { viewPlayer().changeWindowScale(ViewPlayer::doubleSize); }, true},
        {"Escape", [this] { QTest::keyClick(&view(), Qt::Key_Escape); }, false},
        {"full screen with the bar", [this] { playerWindow().changeFullScreenWithHideController(); }, true},
        {"close", [this] { playerWindow().close(); }, false},
        {"full screen again", [this] { viewPlayer().changeFullScreen(); }, true},
        {"back", [this] { viewPlayer().changeFullScreen(); }, false},
    };
    for (const Step& step : steps) {
        step.command();
        // The screen frame in full screen, and otherwise the frame given at the start.
        const QRect frame = step.fullScreen ? screenGeometry() : windowed;
        ASSERT_TRUE(spinUntil([&] { return playerWindow().geometry() == frame; })) << step.name;
        EXPECT_EQ(playerWindow().isFullScreen(), step.fullScreen) << step.name;
        const QtFullScreenState qt = qtFullScreenState(playerWindow());
        EXPECT_EQ(qt.widget, step.fullScreen) << step.name;
        EXPECT_EQ(qt.widgetState, step.fullScreen) << step.name;
        EXPECT_EQ(qt.nativeWindow, step.fullScreen) << step.name;
        EXPECT_TRUE(playerWindow().isVisible()) << step.name;
    }
}

// Qt quits by closing every window: the player in full screen closes too, as a windowed one,
// so that its windowed frame is what the next start opens with.
TEST_F(PlayerWindowTest, QuittingInFullScreenClosesThePlayerAndSavesItsWindowedFrame) {
    const QRect windowed(220, 160, 660, 500);
    showMovie("hundred-seconds.mp4", windowed);
    mainInterface().mainWindow().show();
    viewPlayer().playMovie();
    ASSERT_TRUE(spinUntil([this] { return playing(); }));
    playerWindow().changeFullScreen();
    ASSERT_TRUE(spinUntil([&] { return playerWindow().geometry() == screenGeometry(); }));

    bool quitTookPlace = false;
    // The quit runs from a zero-delay timer inside exec, so terminate meets a running event loop.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(mainInterface().terminate());
        // Qt delivers the quit at once: the windows are closed by now, unless it was given up.
        quitTookPlace = !playerWindow().isVisible() && !mainInterface().mainWindow().isVisible();
        // If the windows stay open, exit(1) ends exec with 1 instead of leaving the test waiting.
        if (!quitTookPlace) QCoreApplication::exit(1);
    });
    // exec returns 0 only when the quit itself ended the loop.
    EXPECT_EQ(QCoreApplication::exec(), 0);

    EXPECT_TRUE(quitTookPlace) << "the player refused to close";
    EXPECT_FALSE(playerWindow().isFullScreen());
    EXPECT_TRUE(spinUntil([this] { return !playing(); })) << "closing stops the movie";
    const auto saved = rectFromText(QString::fromStdString(
        userDefaultsExtension_::preferences().value(ViewPlayer::playerWindowRectKey).toString()));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, windowed);
}

struct ShowCase {
    const char* name;
    // The two arguments passed to openPlayerView, whether the player window was shown before, and
    // whether it should become the active window.
    bool isOpen, isFront;
    bool shownBefore;
    bool becomesKey;
};

void PrintTo(const ShowCase& testCase, std::ostream* out) { *out << testCase.name; }

class PlayerWindowShowTest : public PlayerWindowTest, public ::testing::WithParamInterface<ShowCase> {};

// Showing the window without loading: made key and front, only ordered front, or, asked for
// neither, made key only when it was not shown.
TEST_P(PlayerWindowShowTest, TheWindowComesForwardAsAsked) {
    const ShowCase& show = GetParam();
    QWidget& mainWindow = mainInterface().mainWindow();
    if (show.shownBefore) {
        viewPlayer().openPlayerWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&playerWindow()));
    }
    mainWindow.show();
    mainWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));

    viewPlayer().openPlayerView(show.isOpen, show.isFront);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&playerWindow()));
    EXPECT_TRUE(viewPlayer().isVisiblePlayerWindow());
    if (show.becomesKey) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&playerWindow()));
    } else {
        // Lets any pending activation arrive before checking that the main window still has the
        // keyboard.
        QCoreApplication::processEvents();
        EXPECT_TRUE(mainWindow.isActiveWindow()) << "the main window keeps the keyboard";
    }
}

// becomesKey holds when isOpen is asked, or when neither is asked and the window had not been
// shown before.
INSTANTIATE_TEST_SUITE_P(Cases, PlayerWindowShowTest,
                         ::testing::Values(ShowCase{"OpenHidden", true, false, false, true},
                                           ShowCase{"OpenShown", true, false, true, true},
                                           ShowCase{"FrontHidden", false, true, false, false},
                                           ShowCase{"FrontShown", false, true, true, false},
                                           ShowCase{"NeitherHidden", false, false, false, true},
                                           ShowCase{"NeitherShown", false, false, true, false}),
                         [](const ::testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.name); });

// Each channel may differ by up to 40; for example, (230, 20, 10) is near red, with differences of
// 25, 20 and 10.
bool near(QColor seen, QColor wanted) {
    constexpr int tolerance = 40;
    return std::abs(seen.red() - wanted.red()) <= tolerance && std::abs(seen.green() - wanted.green()) <= tolerance &&
           std::abs(seen.blue() - wanted.blue()) <= tolerance;
}

// What the screen showed at the movie's centre, and whether the player window was mapped
// before the picture was taken; recorded by a helper thread while the main thread runs.
class ScreenRecorder {
public:
    struct Sample {
        bool mapped;
        QColor centre;
    };

    // The thread starts in the initializer list; mutex_, samples_ and running_ are declared before
    // thread_, so they exist before it touches them.
    ScreenRecorder(unsigned long window, const QRect& area, const QPoint& centre)
        : thread_([this, window, area, centre] {
              while (running_) {
                  // Read before the picture is taken, so a sample marked mapped was grabbed after
                  // the window became viewable.
                  const bool mapped = isWindowViewable(window);
                  const QImage picture = grabScreenArea(area);
                  // A failed grab adds no sample and the loop tries again at once.
                  if (picture.isNull()) continue;
                  const std::lock_guard lock(mutex_);
                  samples_.push_back({mapped, picture.pixelColor(centre)});
              }
          }) {}
    // Stopping in the destructor joins the thread even when an ASSERT leaves the scope early.
    ~ScreenRecorder() { stop(); }

    std::vector<Sample> samples() {
        const std::lock_guard lock(mutex_);
        return samples_;
    }
    bool lastShows(const QColor& colour) {
        const std::lock_guard lock(mutex_);
        // False while nothing has been recorded.
        return !samples_.empty() && near(samples_.back().centre, colour);
    }
    // May be called more than once: after the join the thread is no longer joinable, and each call
    // returns a copy of the samples.
    std::vector<Sample> stop() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
        return samples();
    }

private:
    std::mutex mutex_;
    std::vector<Sample> samples_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

// Opening never shows what lay beneath the window or the previous movie's picture: the window
// is black from the moment it is mapped until the movie is drawn, and a window opened again
// for another movie shows that movie, not the last frame of the one before.
TEST_F(PlayerWindowTest, OpeningShowsNeitherWhatLayBeneathNorThePreviousMovie) {
    const std::vector<ObjectRef> items = importMovies({"clip.mp4", "colour-steps.mp4"});
    // The indexes below rely on items[0] being colour-steps, whatever order the import returns.
    ASSERT_EQ(items[0]->stringValue(u"title"), QStringLiteral("colour-steps.mp4"));
    // A frameless window in a known colour over the whole screen, so that what lies beneath the
    // player can be recognised in a picture.
    const QColor beneath(200, 40, 160);
    QWidget backdrop;
    backdrop.setWindowFlags(Qt::FramelessWindowHint);
    QPalette palette = backdrop.palette();
    palette.setColor(QPalette::Window, beneath);
    backdrop.setPalette(palette);
    backdrop.setAutoFillBackground(true);
    backdrop.setGeometry(screenGeometry());
    backdrop.show();
    const QRect frame(300, 200, 640, 400);
    playerWindow().setGeometry(frame);
    const QPoint centre = view().geometry().center();
    // Waits until the backdrop really shows where the movie will be, before the player is mapped.
    ASSERT_TRUE(spinUntil([&] { return near(grabScreenArea(frame).pixelColor(centre), beneath); }));

    // The native window id is taken before the load so that the recorder can ask the X server
    // whether this window is mapped.
    const unsigned long window = playerWindow().winId();
    {
        ScreenRecorder screen(window, frame, centre);
        viewPlayer().setPlayerView(items[0], false, true, false);  // stands at its first frame, red
        ASSERT_TRUE(spinUntil([&] { return screen.lastShows(Qt::red); }));
        for (const ScreenRecorder::Sample& sample : screen.stop()) {
            // Samples taken before mapping show the backdrop by right; only mapped ones must not.
            if (!sample.mapped) continue;
            EXPECT_FALSE(near(sample.centre, beneath)) << "the window showed what lay beneath it";
        }
    }
    ASSERT_TRUE(playerWindow().close());
    // The backdrop must show again before the second opening, so a red sample can only come from
    // the reopened window.
    ASSERT_TRUE(spinUntil([&] { return near(grabScreenArea(frame).pixelColor(centre), beneath); }));
    {
        ScreenRecorder screen(playerWindow().winId(), frame, centre);
        viewPlayer().setPlayerView(items[1], false, true, false);
        // Until the screen shows the new movie: neither black, nor red, nor what lies beneath.
        ASSERT_TRUE(spinUntil([&] {
            const std::vector<ScreenRecorder::Sample> samples = screen.samples();
            if (samples.empty()) return false;
            const QColor shown = samples.back().centre;
            return !near(shown, Qt::black) && !near(shown, Qt::red) && !near(shown, beneath);
        }));
        for (const ScreenRecorder::Sample& sample : screen.stop()) {
            if (!sample.mapped) continue;
            // Red is colour-steps' picture, so seeing it means the window showed the movie played
            // before.
            EXPECT_FALSE(near(sample.centre, Qt::red)) << "the window showed the previous movie";
        }
    }
}

// Always on top changes the native window's flag in place: the window stays shown and the movie
// keeps drawing. Full screen is at the normal level whatever the flag; leaving restores it.
TEST_F(PlayerWindowTest, AlwaysOnTopFollowsItsStateTableAndKeepsTheMovieDrawn) {
    showMovie("colour-steps.mp4", QRect(240, 180, 640, 480));
    // Seeks to half a second and then waits for red, so each step below starts with a known
    // picture.
    view().setMovieCurrentTimeWithSecond(0.5f);
    const auto redInTheMiddle = [this] {
        // Reads the view's own rendering rather than the screen, so windows stacked above it do
        // not affect the check.
        const QImage frame = view().grabFramebuffer();
        return near(frame.pixelColor(frame.width() / 2, frame.height() / 2), Qt::red);
    };
    ASSERT_TRUE(spinUntil(redInTheMiddle));
    using Level = FullScreenWindow::WindowLevel;
    struct Step {
        const char* command;
        bool fullScreen;  // after the command
        bool isTopScreen;
        Level level;
    };
    // Each row is the state after its command, starting from the state the row before left; row 4
    // enters full screen with the flag on and expects the normal level, row 5 leaves and expects
    // modalPanel back, and row 8 turns the flag on inside full screen and expects modalPanel.
    const Step steps[] = {
        {"top", false, true, Level::modalPanel},  {"top", false, false, Level::normal},
        {"top", false, true, Level::modalPanel},  {"full", true, true, Level::normal},
        {"full", false, true, Level::modalPanel}, {"top", false, false, Level::normal},
        {"full", true, false, Level::normal},     {"top", true, true, Level::modalPanel},
        {"top", true, false, Level::normal},      {"top", true, true, Level::modalPanel},
        {"full", false, true, Level::modalPanel}, {"top", false, false, Level::normal},
    };
    int stepNumber = 0;
    for (const Step& step : steps) {
        ++stepNumber;
        // Any command other than "top" toggles full screen.
        if (std::string(step.command) == "top") player().menuItemAlwaysOnTop().trigger();
        else viewPlayer().changeFullScreen();
        EXPECT_EQ(playerWindow().isFullScreen(), step.fullScreen) << "step " << stepNumber;
        EXPECT_EQ(playerWindow().isTopScreen(), step.isTopScreen) << "step " << stepNumber;
        EXPECT_EQ(player().menuItemAlwaysOnTop().isChecked(), step.isTopScreen) << "step " << stepNumber;
        EXPECT_EQ(playerWindow().level(), step.level) << "step " << stepNumber;
        // The stays-on-top hint is expected on both the native window and the widget's flags
        // exactly when the level is modalPanel.
        const bool onTop = step.level == Level::modalPanel;
        EXPECT_EQ(playerWindow().windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), onTop) << "step " << stepNumber;
        EXPECT_EQ(playerWindow().windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop) << "step " << stepNumber;
        EXPECT_TRUE(playerWindow().isVisible()) << "step " << stepNumber;
        // Checked after every step, so a change of flag or form that stops the movie drawing fails
        // at the step that caused it.
        EXPECT_TRUE(spinUntil(redInTheMiddle)) << "step " << stepNumber << ": the movie is still drawn";
    }
}

}  // namespace
}  // namespace cinebrook::testing
