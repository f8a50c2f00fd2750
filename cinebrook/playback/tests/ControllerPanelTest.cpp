#include "PlayerTestSupport.h"

#include "ButtonPlayRepeat.h"
#include "ControlSlider.h"
#include "ControllerWindow.h"
#include "MenuItemPlayRate.h"
#include "MenuItemPlayRepeat.h"
#include "MoviePlayback.h"
#include "PlayerViewTestSupport.h"
#include "PlayerWindowPeerRun.h"
#include "Readiness.h"
#include "RoundedView.h"
#include "UserDefaultsExtension.h"
#include "ChapterWindow.h"
#include "ViewChapter.h"
#include "ViewPlayController.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <X11/Xlib.h>
#include <mpv/client.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>

// The floating controller panel of the player on an X server of its own, wired as the program
// wires it: what it shows for each item, its buttons, sliders and menus, its refresh timer, and
// its window's stacking, dragging and hiding in full screen.
namespace cinebrook::testing {
namespace {

namespace prefs = userDefaultsExtension_;

bool activate(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// The X server's stacking order of its top-level windows, bottom first.
std::vector<unsigned long> stackingOrder() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {};
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<unsigned long> order;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        order.assign(children, children + count);
        XFree(children);
    }
    XCloseDisplay(display);
    return order;
}

bool isAbove(const QWidget& upper, const QWidget& lower) {
    const std::vector<unsigned long> order = stackingOrder();
    const auto upperAt = std::find(order.begin(), order.end(), upper.winId());
    const auto lowerAt = std::find(order.begin(), order.end(), lower.winId());
    return upperAt != order.end() && lowerAt != order.end() && upperAt > lowerAt;
}

class ControllerPanelTest : public PlayerTest {
protected:
    ViewPlayController& panel() { return player().viewPlayController(); }
    ControllerWindow& panelWindow() { return player().controllerWindow(); }
    const ViewPlayController::Controls& controls() { return panel().controls(); }
    QString timeText() { return controls().txtSeekTime->text(); }
    QString imageOf(const QPushButton* button) { return button->property("imageName").toString(); }

    bool openedFully() { return panelWindow().isVisible() && !panelWindow().isFading(); }
    bool closedFully() { return !panelWindow().isVisible() && !panelWindow().isFading(); }

    void openPanel() {
        panel().openControllerWindow();
        ASSERT_TRUE(spinUntil([this] { return openedFully(); }));
    }

    void closePanel() {
        panel().closeControllerWindow();
        ASSERT_TRUE(spinUntil([this] { return closedFully(); }));
    }

    // Stopped at the time, the panel's time display refreshed.
    void standAt(std::int64_t value) {
        viewPlayer().stopMovie();
        view().setMovieCurrentTime(static_cast<double>(value));
        ASSERT_TRUE(spinUntil([this] { return settled(); }));
    }

    std::int64_t currentValue() { return view().loadedMovie()->currentTime().value; }
};

TEST_F(ControllerPanelTest, BeforeAnyItemThePanelShowsNoMovieAndNoTimes) {
    EXPECT_EQ(controls().txtTitle->text(), QStringLiteral("No Movie"));
    EXPECT_EQ(timeText(), QStringLiteral("-- / --"));
    for (QWidget* control : std::initializer_list<QWidget*>{
             controls().btnPlay, controls().btnChapter, controls().btnFullScreen, controls().sliderSeekTime,
             controls().sliderPlayVolume, controls().btnSeekPrev, controls().btnSeekNext, controls().btnSeekStart,
             controls().btnSeekEnd, controls().btnPrev, controls().btnNext})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(controls().btnClose->isEnabled());
    EXPECT_EQ(imageOf(controls().btnPlay), QStringLiteral("hud_btn_play"));
    EXPECT_EQ(imageOf(controls().btnFullScreen), QStringLiteral("hud_btn_full_on"));
    EXPECT_FALSE(panelWindow().isVisible());
}

// The bar's controller button and the panel's own close button show and hide it, with a fade.
TEST_F(ControllerPanelTest, TheControllerButtonOpensAndClosesThePanelAndSoDoesItsCloseButton) {
    const std::vector<ObjectRef> items = importMovies({"hundred-seconds.mp4"});
    playItem(items[0]);
    QPushButton& controllerButton = *player().controls().btnController;
    ASSERT_TRUE(controllerButton.isEnabled());
    RoundedView& background = *panelWindow().findChild<RoundedView*>();
    background.setViewAttr(0.2f, 3.0f);

    controllerButton.click();
    ASSERT_TRUE(spinUntil([this] { return openedFully(); }));
    EXPECT_FLOAT_EQ(background.alphaValue(), 0.7f) << "the look is set at each opening";
    EXPECT_FLOAT_EQ(background.radius(), 20.0f);
    EXPECT_EQ(controls().txtTitle->text(), items[0]->stringValue(u"title"));
    EXPECT_TRUE(spinUntil([this] { return QApplication::activeWindow() == &panelWindow(); }))
        << "the panel takes the keyboard";

    controllerButton.click();
    EXPECT_TRUE(panelWindow().isVisible()) << "fading out";
    ASSERT_TRUE(spinUntil([this] { return closedFully(); }));

    controllerButton.click();
    ASSERT_TRUE(spinUntil([this] { return openedFully(); }));
    controls().btnClose->click();
    EXPECT_TRUE(spinUntil([this] { return closedFully(); }));
}

// Shorter than a second: a movie, but no duration to seek in.
TEST_F(ControllerPanelTest, AnItemShorterThanASecondHasNoRangeAndNoSeekButtons) {
    playItem(importMovies({"half-second.mp4"}).front());
    EXPECT_TRUE(controls().sliderSeekTime->isEnabled());
    EXPECT_TRUE(controls().sliderPlayVolume->isEnabled());
    EXPECT_TRUE(controls().btnPlay->isEnabled());
    EXPECT_EQ(controls().sliderSeekTime->maximum(), 0);
    EXPECT_EQ(controls().sliderSeekTime->value(), 0);
    for (QPushButton* button : {controls().btnSeekPrev, controls().btnSeekNext, controls().btnSeekStart, controls().btnSeekEnd})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_EQ(timeText(), QStringLiteral("-- / --"));
}

struct SeekButtonCase {
    const char* name;
    int skipIntervalNo;
    const char* button;
    std::int64_t from;
    std::int64_t landsOn;
    const char* shows;
};

void PrintTo(const SeekButtonCase& testCase, std::ostream* out) { *out << testCase.name; }

class ControllerPanelSeekTest : public ControllerPanelTest, public ::testing::WithParamInterface<SeekButtonCase> {};

// 100 s at one frame a second; skips count from the whole second, as the movie view's do.
TEST_P(ControllerPanelSeekTest, TheSeekButtonsMoveAsTheMovieViewSkips) {
    const SeekButtonCase& step = GetParam();
    prefs::setDefaultIntValue(step.skipIntervalNo, QStringLiteral("optSkipIntervalNo"));
    playItem(importMovies({"hundred-seconds.mp4"}).front());
    EXPECT_EQ(controls().sliderSeekTime->maximum(), 60000);
    standAt(step.from);
    auto* button = panelWindow().findChild<QPushButton*>(QString::fromLatin1(step.button));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());

    button->click();
    EXPECT_EQ(currentValue(), step.landsOn);
    EXPECT_EQ(controls().sliderSeekTime->value(), step.landsOn) << "the slider follows at once";
    EXPECT_EQ(timeText(), QString::fromLatin1(step.shows));
    ASSERT_TRUE(spinUntil([this] { return settled(); }));
    EXPECT_FALSE(playing());
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ControllerPanelSeekTest,
    ::testing::Values(SeekButtonCase{"BackFiveFrom10_9", 1, "btnSeekPrev", 6540, 3000, "0:05 / 1:40"},
                      SeekButtonCase{"OnFiveFrom10_9", 1, "btnSeekNext", 6540, 9000, "0:15 / 1:40"},
                      SeekButtonCase{"OnOneFrom10_9", 0, "btnSeekNext", 6540, 6600, "0:11 / 1:40"},
                      SeekButtonCase{"BackSixtyStopsAtTheStart", 5, "btnSeekPrev", 6540, 0, "0:00 / 1:40"},
                      SeekButtonCase{"OnPastTheEndParksThere", 5, "btnSeekNext", 55000, 60000, "1:40 / 1:40"},
                      SeekButtonCase{"ToTheStart", 1, "btnSeekStart", 6540, 0, "0:00 / 1:40"},
                      SeekButtonCase{"ToTheEnd", 1, "btnSeekEnd", 6540, 60000, "1:40 / 1:40"}),
    [](const ::testing::TestParamInfo<SeekButtonCase>& info) { return std::string(info.param.name); });

TEST_F(ControllerPanelTest, TheRefreshTimerRunsOnlyWhilePlayingAndShown) {
    const ObjectRef item = importMovies({"hundred-seconds.mp4"}).front();
    playItem(item);
    EXPECT_FALSE(panel().seekTimer().isActive()) << "hidden";
    openPanel();
    EXPECT_TRUE(panel().seekTimer().isActive()) << "shown and playing";
    EXPECT_EQ(panel().seekTimer().interval(), 100);
    controls().btnPlay->click();  // stop
    ASSERT_TRUE(spinUntil([this] { return !playing(); }));
    EXPECT_FALSE(panel().seekTimer().isActive()) << "stopped";
    controls().btnPlay->click();  // play
    ASSERT_TRUE(spinUntil([this] { return playing(); }));
    EXPECT_TRUE(panel().seekTimer().isActive()) << "playing again";
    closePanel();
    EXPECT_FALSE(panel().seekTimer().isActive()) << "closed";
    viewPlayer().stopMovie();
    viewPlayer().playMovie();
    ASSERT_TRUE(spinUntil([this] { return playing(); }));
    EXPECT_FALSE(panel().seekTimer().isActive()) << "playing but hidden";

    viewPlayer().stopMovie();
    openPanel();
    EXPECT_FALSE(panel().seekTimer().isActive()) << "shown but stopped";
    const QString shown = timeText();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" / 1:40"))) << shown.toStdString();
}

// A play from the panel brings the player window forward when another window is main; a stop
// leaves the windows as they are.
TEST_F(ControllerPanelTest, PlayFromThePanelMakesThePlayerWindowActiveAndStopDoesNot) {
    playItem(importMovies({"hundred-seconds.mp4"}).front());
    viewPlayer().stopMovie();
    openPanel();
    ASSERT_TRUE(activate(mainInterface().mainWindow()));
    ASSERT_EQ(imageOf(controls().btnPlay), QStringLiteral("hud_btn_play"));

    controls().btnPlay->click();
    EXPECT_TRUE(spinUntil([this] { return playing(); }));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&playerWindow()));
    EXPECT_TRUE(spinUntil([this] { return imageOf(controls().btnPlay) == QStringLiteral("hud_btn_stop"); }));
    EXPECT_TRUE(spinUntil([this] { return isAbove(panelWindow(), playerWindow()); })) << "the panel stays above";

    ASSERT_TRUE(activate(mainInterface().mainWindow()));
    controls().btnPlay->click();
    EXPECT_TRUE(spinUntil([this] { return !playing(); }));
    EXPECT_EQ(imageOf(controls().btnPlay), QStringLiteral("hud_btn_play"));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &mainInterface().mainWindow()) << "stop brings nothing forward";
}

// With the keyboard in the panel, space plays and stops, and the menus' shortcuts work.
TEST_F(ControllerPanelTest, ThePanelTakesSpaceAndTheMenuShortcuts) {
    playItem(importMovies({"hundred-seconds.mp4"}).front());
    openPanel();
    ASSERT_TRUE(activate(panelWindow()));
    QTest::keyClick(&panelWindow(), Qt::Key_Space);
    EXPECT_TRUE(spinUntil([this] { return !playing(); })) << "space stops";
    ASSERT_TRUE(activate(panelWindow()));
    QTest::keyClick(&panelWindow(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(playerWindow().isFullScreen()) << "the Window menu's full screen";
    playerWindow().changeFullScreen();
}

// Previous and next show what the selection allowed when the item was loaded.
TEST_F(ControllerPanelTest, PreviousAndNextKeepTheEnablingOfLoadTime) {
    const std::vector<ObjectRef> items = importMovies({"clip.mp4", "clip.mkv", "clip.webm"});
    playItem(items[1]);
    EXPECT_TRUE(controls().btnPrev->isEnabled());
    EXPECT_TRUE(controls().btnNext->isEnabled());
    filelist().setSelectedObjects({items[2]});
    EXPECT_TRUE(controls().btnNext->isEnabled()) << "not refreshed by the selection";
    playItem(items[2]);
    EXPECT_TRUE(controls().btnPrev->isEnabled());
    EXPECT_FALSE(controls().btnNext->isEnabled()) << "refreshed by the load";
}

TEST_F(ControllerPanelTest, PreviousAndNextGoThroughThePlayersOrder) {
    // The first movie is long: a short one could end while Next waits for the player, which stops the load.
    const std::vector<ObjectRef> items = importMovies({"hundred-seconds.mp4", "clip.mkv"});
    playItem(items[0]);
    controls().btnNext->click();
    EXPECT_EQ(filelist().selectedObjects(), std::vector<ObjectRef>{items[1]});
    ASSERT_TRUE(spinUntil([&] { return viewPlayer().params() == items[1]; }));
    EXPECT_EQ(panelItems_.back(), items[1]);
    controls().btnPrev->click();
    EXPECT_EQ(filelist().selectedObjects(), std::vector<ObjectRef>{items[0]});
}

// The rate the view keeps is the one checked, and the one the next movie plays at.
TEST_F(ControllerPanelTest, TheRateChosenStaysCheckedAndPlaysTheNextItemAtThatSpeed) {
    const std::vector<ObjectRef> items = importMovies({"hundred-seconds.mp4", "clip.mp4"});
    playItem(items[0]);
    QMenu& rates = *player().menuItemPlayRate().subMenu();
    EXPECT_EQ(rates.objectName(), QStringLiteral("playRateMenu"));
    EXPECT_TRUE(player().menus().at(0)->actions().contains(&player().menuItemPlayRate())) << "in the Movie menu";
    const auto checked = [&rates] {
        emit rates.aboutToShow();
        QStringList titles;
        for (const QAction* item : rates.actions())
            if (item->isChecked()) titles.append(item->text());
        return titles;
    };
    QStringList all;
    for (const QAction* item : rates.actions()) all.append(item->text());
    EXPECT_EQ(all, (QStringList{"x 0.5", "x 1.0", "x 1.5", "x 2.0", "x 4.0"}));
    EXPECT_EQ(checked(), QStringList{"x 1.0"});

    rates.actions().at(3)->trigger();
    EXPECT_FLOAT_EQ(view().playRate(), 2.0f);
    EXPECT_EQ(checked(), QStringList{"x 2.0"});
    EXPECT_TRUE(spinUntil([this] { return view().loadedMovie()->playerSpeed() == 2.0; }));

    playItem(items[1]);
    EXPECT_EQ(checked(), QStringList{"x 2.0"}) << "for the next item too";
    EXPECT_TRUE(spinUntil([this] { return playing() && view().loadedMovie()->playerSpeed() == 2.0; }));
}

TEST_F(ControllerPanelTest, TheRepeatMenuWritesAndChecksTheTaggedMode) {
    const QString key = QStringLiteral("optPlayRepeat");
    QMenu& modes = *player().menuItemPlayRepeat().menu();
    const auto checkedTag = [&modes] {
        emit modes.aboutToShow();
        int tag = -1;
        for (const QAction* item : modes.actions())
            if (item->isChecked()) tag = item->property("tag").toInt();
        return tag;
    };
    ASSERT_EQ(modes.actions().size(), 3);
    EXPECT_EQ(checkedTag(), 0);
    for (const int tag : {2, 1, 0}) {
        QAction* item = modes.actions().at(tag);
        EXPECT_EQ(item->property("tag").toInt(), tag);
        item->trigger();
        EXPECT_EQ(prefs::defaultIntValue(key), tag);
        EXPECT_EQ(checkedTag(), tag);
    }
    player().btnPlayRepeat().click();
    EXPECT_EQ(checkedTag(), 1) << "changed by the panel's button";
}

TEST_F(ControllerPanelTest, TheFullScreenButtonTakesThePlayerToFullScreenAndItsImageFollows) {
    playItem(importMovies({"clip.mp4"}).front());
    openPanel();
    QCursor::setPos(panelWindow().frameGeometry().center());  // no countdown to race with
    controls().btnFullScreen->click();
    EXPECT_TRUE(playerWindow().isFullScreen());
    EXPECT_EQ(imageOf(controls().btnFullScreen), QStringLiteral("hud_btn_full_off"));
    ASSERT_TRUE(spinUntil([this] { return playerWindow().geometry() == playerWindow().screen()->geometry(); }));
    EXPECT_TRUE(spinUntil([this] { return isAbove(panelWindow(), playerWindow()); })) << "the panel stays above";
    EXPECT_TRUE(panelWindow().isVisible());

    controls().btnFullScreen->click();
    EXPECT_FALSE(playerWindow().isFullScreen());
    EXPECT_EQ(imageOf(controls().btnFullScreen), QStringLiteral("hud_btn_full_on"));
}

// The movie pauses while the knob is held and goes on from where it was let go, unless that
// is the very end.
TEST_F(ControllerPanelTest, DraggingTheSeekKnobPausesThePlayingMovieAndReleaseResumes) {
    playItem(importMovies({"hundred-seconds.mp4"}).front());
    openPanel();
    ControlSlider& slider = *controls().sliderSeekTime;
    const int middle = slider.height() / 2;

    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(slider.width() / 4, middle));
    EXPECT_TRUE(spinUntil([this] { return !playing(); })) << "paused while held";
    QTest::mouseMove(&slider, QPoint(slider.width() / 2, middle));
    EXPECT_NEAR(static_cast<double>(currentValue()), 30000.0, 1500.0) << "seeks while dragged";
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(slider.width() / 2, middle));
    EXPECT_TRUE(spinUntil([this] { return playing(); })) << "resumed";
    EXPECT_GE(currentSeconds(), 45.0);

    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(slider.width() / 2, middle));
    QTest::mouseMove(&slider, QPoint(slider.width() - 1, middle));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(slider.width() - 1, middle));
    ASSERT_TRUE(spinUntil([this] { return settled(); }));
    EXPECT_EQ(currentValue(), 60000);
    EXPECT_FALSE(playing()) << "let go at the end";
    EXPECT_EQ(timeText(), QStringLiteral("1:40 / 1:40"));
}

// How a user opens the closed player again.
enum class Reopening { playedFromTheLibrary, playedFromThePanel };

std::string nameOf(Reopening way) {
    return way == Reopening::playedFromTheLibrary ? "PlayedFromTheLibrary" : "PlayedFromThePanel";
}

void PrintTo(Reopening way, std::ostream* out) { *out << nameOf(way); }

class ControllerPanelReopenTest : public ControllerPanelTest, public ::testing::WithParamInterface<Reopening> {};

// Closed and opened again, the player plays on from wherever a click on the panel's bar puts it,
// and both play buttons show that it plays. The movie is drawn, as in the program.
TEST_P(ControllerPanelReopenTest, AClickOnTheBarAfterTheClosedPlayerWasOpenedAgainPlaysOn) {
    view().setMovieOutputs({true, "null", ""});
    const ObjectRef item = importMovies({"hundred-seconds.mp4"}).front();
    playItem(item);
    openPanel();
    ControlSlider& slider = *controls().sliderSeekTime;
    for (const int tenth : {2, 5, 3, 7}) {
        SCOPED_TRACE(tenth);
        ASSERT_TRUE(playerWindow().close());
        ASSERT_TRUE(spinUntil([this] { return !playerWindow().isVisible() && !playing(); }));
        if (GetParam() == Reopening::playedFromTheLibrary) playItem(item);
        else controls().btnPlay->click();
        ASSERT_TRUE(spinUntil([this] { return playerWindow().isVisible() && playing(); }));
        ASSERT_TRUE(panelWindow().isVisible());

        QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(slider.width() * tenth / 10, slider.height() / 2));
        const std::int64_t clickedAt = slider.value();
        EXPECT_NEAR(static_cast<double>(currentValue()), static_cast<double>(clickedAt), 600.0) << "went where clicked";
        EXPECT_TRUE(spinUntil([&] { return settled() && currentValue() >= clickedAt + 1200; }))
            << "plays on: " << currentValue() << " after a click at " << clickedAt;
        EXPECT_TRUE(playing());
        EXPECT_EQ(imageOf(controls().btnPlay), QStringLiteral("hud_btn_stop"));
        EXPECT_EQ(imageOf(player().controls().btnPlay), QStringLiteral("btn_ctrl_stop"));
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, ControllerPanelReopenTest,
                         ::testing::Values(Reopening::playedFromTheLibrary, Reopening::playedFromThePanel),
                         [](const ::testing::TestParamInfo<Reopening>& info) { return nameOf(info.param); });

// mpv's own state, through the handle the drawn movie has.
double mpvSeconds(const platform::movie::MoviePlayback& movie) {
    double seconds = -1.0;
    mpv_get_property(movie.renderHandle(), "time-pos", MPV_FORMAT_DOUBLE, &seconds);
    return seconds;
}

bool mpvPaused(const platform::movie::MoviePlayback& movie) {
    int paused = -1;
    mpv_get_property(movie.renderHandle(), "pause", MPV_FORMAT_FLAG, &paused);
    return paused == 1;
}

// Should mpv ever play on its own while the player shows the movie stopped, a click on the bar
// leaves the movie standing at the clicked time, as both play buttons say, rather than playing
// on behind them.
TEST_F(ControllerPanelTest, AClickOnTheBarStopsAMovieThatPlayedOnItsOwnWhileShownStopped) {
    view().setMovieOutputs({true, "null", ""});
    playItem(importMovies({"hundred-seconds.mp4"}).front());
    openPanel();
    standAt(6000);
    const platform::movie::MoviePlayback& movie = *view().loadedMovie();
    ASSERT_NE(movie.renderHandle(), nullptr);
    int playingFlag = 0;
    ASSERT_GE(mpv_set_property(movie.renderHandle(), "pause", MPV_FORMAT_FLAG, &playingFlag), 0);
    ASSERT_TRUE(spinUntil([&] { return mpvSeconds(movie) >= 11.0; })) << "mpv plays on its own";
    ASSERT_EQ(imageOf(controls().btnPlay), QStringLiteral("hud_btn_play"));

    ControlSlider& slider = *controls().sliderSeekTime;
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(slider.width() * 3 / 10, slider.height() / 2));
    const double clickedAt = static_cast<double>(slider.value()) / 600.0;
    EXPECT_TRUE(mpvPaused(movie));
    ASSERT_TRUE(spinUntil([this] { return settled(); }));
    EXPECT_NEAR(mpvSeconds(movie), clickedAt, 1.0) << "landed where clicked";
    EXPECT_FALSE(playing());
    EXPECT_EQ(imageOf(controls().btnPlay), QStringLiteral("hud_btn_play"));
    EXPECT_EQ(imageOf(player().controls().btnPlay), QStringLiteral("btn_ctrl_play"));
}

bool mpvAtEnd(const platform::movie::MoviePlayback& movie) {
    int reached = 0;
    return mpv_get_property(movie.renderHandle(), "eof-reached", MPV_FORMAT_FLAG, &reached) >= 0 && reached == 1;
}

class ControllerPanelReopenAtEndTest : public ControllerPanelTest, public ::testing::WithParamInterface<Reopening> {};

// On a loaded machine the player may be closed after mpv played the movie to its end but before
// the player read mpv's report of it. Opened again, the player plays the movie from the start,
// and a click on the panel's bar 1 to 3 s before the end plays on from there, with both play
// buttons showing that it plays. (Playing on from the last frame's time, the movie met its end at
// once: the player opened with the movie stopped, and the click then left it standing where it
// went.)
TEST_P(ControllerPanelReopenAtEndTest, APlayerClosedAsMpvReachedTheEndOpensAgainPlayingAndTheBarPlaysOn) {
    view().setMovieOutputs({true, "null", ""});
    const ObjectRef item = importMovies({"colour-steps.mp4"}).front();
    playItem(item);
    openPanel();
    standAt(2100);
    viewPlayer().playMovie();
    const platform::movie::MoviePlayback& movie = *view().loadedMovie();
    // The wait holds the event loop, as a loaded program does: the player reads none of mpv's
    // reports meanwhile.
    ASSERT_TRUE(platform::testpeers::waitUntil([&] { return mpvAtEnd(movie); }, std::chrono::seconds(30))) << "mpv played to its end";
    ASSERT_TRUE(playing()) << "unheard";

    ASSERT_TRUE(playerWindow().close());
    ASSERT_TRUE(spinUntil([this] { return !playerWindow().isVisible() && !playing(); }));
    if (GetParam() == Reopening::playedFromTheLibrary) playItem(item);
    else controls().btnPlay->click();
    EXPECT_TRUE(spinUntil([this] { return playerWindow().isVisible() && settled() && playing() && currentValue() < 2100; }))
        << "plays from the start: " << currentValue();

    ControlSlider& slider = *controls().sliderSeekTime;
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(slider.width() / 2, slider.height() / 2));
    const std::int64_t clickedAt = slider.value();
    ASSERT_GE(clickedAt, 600);
    ASSERT_LE(clickedAt, 1800);
    EXPECT_TRUE(spinUntil([&] { return settled() && playing() && currentValue() >= clickedAt + 60; }))
        << "plays on: " << currentValue() << " after a click at " << clickedAt;
    EXPECT_EQ(imageOf(controls().btnPlay), QStringLiteral("hud_btn_stop"));
    EXPECT_EQ(imageOf(player().controls().btnPlay), QStringLiteral("btn_ctrl_stop"));
}

INSTANTIATE_TEST_SUITE_P(Ways, ControllerPanelReopenAtEndTest,
                         ::testing::Values(Reopening::playedFromTheLibrary, Reopening::playedFromThePanel),
                         [](const ::testing::TestParamInfo<Reopening>& info) { return nameOf(info.param); });

// Dragged by its background (the title here), the panel may leave the screen on every side but
// the top.
TEST_F(ControllerPanelTest, ThePanelIsDraggedByItsBackgroundButNotAboveTheTopOfTheScreen) {
    playItem(importMovies({"clip.mp4"}).front());
    openPanel();
    panelWindow().move(400, 300);
    ASSERT_TRUE(spinUntil([this] { return panelWindow().pos() == QPoint(400, 300); }));
    QLabel& title = *controls().txtTitle;
    const QPoint grip = title.rect().center();
    const int top = panelWindow().screen()->availableGeometry().top();

    QTest::mousePress(&title, Qt::LeftButton, {}, grip);
    QTest::mouseMove(&title, grip + QPoint(-600, -500));
    EXPECT_TRUE(spinUntil([&] { return panelWindow().pos() == QPoint(-200, top); }))
        << panelWindow().pos().x() << "," << panelWindow().pos().y();
    QTest::mouseRelease(&title, Qt::LeftButton, {}, grip + QPoint(-600, -500));
}

TEST_F(ControllerPanelTest, ClosingThePanelSavesItsPlaceWhichTheNextRunRestores) {
    playItem(importMovies({"clip.mp4"}).front());
    openPanel();
    panelWindow().move(310, 640);
    ASSERT_TRUE(spinUntil([this] { return panelWindow().pos() == QPoint(310, 640); }));
    closePanel();
    EXPECT_EQ(lineFromAnotherRun("controller "), "controller 310 640");
}

struct ComingForwardCase {
    const char* name;
    std::function<void(ViewPlayer&, const platform::objectstore::ObjectRef& item)> bringForward;
};

void PrintTo(const ComingForwardCase& testCase, std::ostream* out) { *out << testCase.name; }

class FloatingWindowsStackingTest : public ControllerPanelTest, public ::testing::WithParamInterface<ComingForwardCase> {};

// The panel and the chapter window float over the player window however it comes forward, also
// when it comes forward without the keyboard, so that no activation tells the floating windows.
TEST_P(FloatingWindowsStackingTest, FloatingWindowsStayAboveThePlayerWhenItComesForward) {
    const ObjectRef item = importMovies({"hundred-seconds.mp4"}).front();
    playItem(item);
    openPanel();
    ChapterWindow& chapters = player().chapterWindow();
    player().viewChapter().openChapterWindow();
    ASSERT_TRUE(spinUntil([&] { return chapters.isVisible() && !chapters.isFading(); }));
    QWidget& mainWindow = mainInterface().mainWindow();
    mainWindow.show();
    mainWindow.raise();  // over all of them
    ASSERT_TRUE(spinUntil([&] {
        return isAbove(mainWindow, playerWindow()) && isAbove(mainWindow, panelWindow()) && isAbove(mainWindow, chapters);
    }));
    // The pointer rests on a corner of the chapter window that no other window covers: without a
    // window manager the keyboard follows it, and the player comes forward without it.
    const QPoint corner = chapters.frameGeometry().topLeft() + QPoint(4, 4);
    ASSERT_FALSE(mainWindow.frameGeometry().contains(corner) || playerWindow().frameGeometry().contains(corner) ||
                 panelWindow().frameGeometry().contains(corner));
    QCursor::setPos(corner);
    ASSERT_TRUE(activate(chapters));

    GetParam().bringForward(viewPlayer(), item);
    ASSERT_TRUE(spinUntil([&] { return isAbove(playerWindow(), mainWindow); })) << "the player came forward";
    EXPECT_TRUE(spinUntil([&] { return isAbove(panelWindow(), playerWindow()); })) << "the panel stays above";
    EXPECT_TRUE(spinUntil([&] { return isAbove(chapters, playerWindow()); })) << "the chapter window stays above";
    EXPECT_TRUE(chapters.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FloatingWindowsStackingTest,
    ::testing::Values(
        ComingForwardCase{"OrderedFront", [](ViewPlayer& player, const platform::objectstore::ObjectRef&) { player.orderFrontPlayerWindow(); }},
        ComingForwardCase{"MadeKeyAndFront", [](ViewPlayer& player, const platform::objectstore::ObjectRef&) { player.openPlayerWindow(); }},
        ComingForwardCase{"PlayedToTheFront",
                          [](ViewPlayer& player, const platform::objectstore::ObjectRef& item) { player.setPlayerView(item, true, false, true); }}),
    [](const ::testing::TestParamInfo<ComingForwardCase>& info) { return std::string(info.param.name); });

class ControllerFullScreenTest : public ControllerPanelTest {
protected:
    void SetUp() override {
        ControllerPanelTest::SetUp();
        playItem(importMovies({"hundred-seconds.mp4"}).front());
        QCursor::setPos(20, 20);
        playerWindow().changeFullScreen();
        ASSERT_TRUE(spinUntil([this] { return playerWindow().geometry() == playerWindow().screen()->geometry(); }));
    }

    void TearDown() override {
        if (playerWindow().isFullScreen()) playerWindow().changeFullScreen();
        ControllerPanelTest::TearDown();
    }

    QPoint insidePanel() { return panelWindow().frameGeometry().center(); }
    bool cursorBlank() {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor && cursor->shape() == Qt::BlankCursor;
    }
    const QTimer& countdown() { return panelWindow().closeTimer(); }
};

// Sees the countdown run out before the panel acts on it: a loaded machine can let a whole
// countdown pass between two looks at the timer, and this still tells that one ran, and whether
// the pointer showed up to its end.
class CountdownEnd : public QObject {
public:
    explicit CountdownEnd(std::function<bool()> pointerShown) : pointerShown_(std::move(pointerShown)) {}

    bool ranOut = false;
    bool pointerShownAtTheEnd = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer && !ranOut) {
            ranOut = true;
            pointerShownAtTheEnd = pointerShown_();
        }
        return false;
    }

private:
    std::function<bool()> pointerShown_;
};

// Opened with the pointer elsewhere, the panel counts down; the pointer coming in stops the
// count, going out starts a new one, and one that runs out closes the panel and hides the
// pointer until it moves.
// The countdown starts as the panel opens: what follows does not wait for the fade.
TEST_F(ControllerFullScreenTest, ThePanelHidesThreeSecondsAfterThePointerLeftUnlessItComesBack) {
    panel().openControllerWindow();
    EXPECT_TRUE(panelWindow().isVisible());
    EXPECT_TRUE(countdown().isActive()) << "opened with the pointer outside";
    EXPECT_EQ(countdown().interval(), 3000);
    EXPECT_TRUE(panelWindow().isMouseTracking());

    QCursor::setPos(insidePanel());
    EXPECT_TRUE(spinUntil([this] { return !countdown().isActive(); })) << "the pointer came in";
    CountdownEnd end([this] { return !cursorBlank(); });
    const_cast<QTimer&>(countdown()).installEventFilter(&end);
    QCursor::setPos(20, 20);
    EXPECT_TRUE(spinUntil([&] { return countdown().isActive() || end.ranOut; })) << "a new countdown once it left";
    EXPECT_TRUE(end.ranOut ? end.pointerShownAtTheEnd : !cursorBlank()) << "the pointer shows while the panel does";

    EXPECT_TRUE(spinUntil([this] { return closedFully(); })) << "the countdown ran out";
    EXPECT_TRUE(cursorBlank());
    EXPECT_TRUE(panelWindow().isCursorHiddenUntilMouseMoves());
    QCursor::setPos(60, 60);
    EXPECT_TRUE(spinUntil([this] { return !cursorBlank(); })) << "shown again once it moved";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "nothing left stacked";
}

// The pointer moving over the full-screen movie, as the movie view reports it.
TEST_F(ControllerFullScreenTest, MouseMovementOpensAClosedPanel) {
    if (panelWindow().isVisible()) closePanel();
    PostedNotifications moved({MoviePlayerView::windowMouseDidMovedNotification}, &view());
    int step = 0;
    // Moves that arrive together count as one: the pointer goes on until one is reported.
    EXPECT_TRUE(spinUntil([&] {
        if (!moved.names.empty()) return true;
        ++step;
        QCursor::setPos(40 + 10 * (step % 30), 30 + 10 * (step % 30));
        return false;
    })) << "the movie view reports the movement";
    EXPECT_TRUE(spinUntil([this] { return openedFully(); }));
}

TEST_F(ControllerFullScreenTest, LeavingFullScreenStopsTheCountdownAndKeepsThePanelOpen) {
    panel().openControllerWindow();
    ASSERT_TRUE(countdown().isActive());
    playerWindow().changeFullScreen();
    EXPECT_FALSE(countdown().isActive());
    EXPECT_FALSE(panelWindow().isMouseTracking());
    EXPECT_TRUE(panelWindow().isVisible());
    EXPECT_FALSE(cursorBlank());

    closePanel();
    EXPECT_FALSE(cursorBlank()) << "never hidden outside full screen";
}

// However often it is asked for, the pointer is hidden once and shown with one movement.
TEST_F(ControllerFullScreenTest, ThePointerIsHiddenOnceHoweverOftenAsked) {
    if (panelWindow().isVisible()) closePanel();
    panelWindow().setCursorIsShow(false);
    panelWindow().setCursorIsShow(false);
    EXPECT_TRUE(cursorBlank());
    QCursor::setPos(90, 90);
    EXPECT_TRUE(spinUntil([] { return QGuiApplication::overrideCursor() == nullptr; }));
}

}  // namespace
}  // namespace cinebrook::testing
