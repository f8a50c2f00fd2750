/*
 * Drives the whole player through its main window and its player window. It covers the item table,
 * the bar controls and menus, the repeat modes with their timers, the volume and aspect
 * preferences, making a thumbnail with its progress window and alerts, and quitting. Each test
 * imports sample movies through the PlayerTest fixture, usually starts one with playItem, then
 * acts through widgets, menu actions, preference writes or posted notifications. It checks
 * ViewPlayer's params and timers, the view's state, and the items handed to the controller panel
 * and the chapter window, as recorded in panelItems_ and chapterItems_. alerts_ is scripted with
 * the answers to the alerts in the order they appear, and it records what was shown.
 */
#include "PlayerTestSupport.h"

#include "CommandResult.h"
#include "Defaults.h"
#include "ScratchFolder.h"
#include "ScreenArea.h"

#include "FilelistTableView.h"
#include "MenuItemAlwaysOnTop.h"
#include "MenuItemScaleToFit.h"
#include "MovieAttributeExtension.h"
#include "MoviePlayback.h"
#include "PlayerViewTestSupport.h"
#include "PlayerWindowPeerRun.h"
#include "Predicate.h"
#include "TestMovies.h"
#include "ThumbsExtension.h"
#include "UserDefaultsExtension.h"
#include "ViewProcStatus.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <functional>
#include <ostream>
#include <string>

// Where the build put the `defaults` command (defined in a source the build makes).
extern const char* const defaultsToolPath;

namespace cinebrook::testing {
namespace {

namespace prefs = userDefaultsExtension_;
using platform::objectstore::Predicate;

// Collects the texts of the bar's top-level actions in order, including their & markers, for
// comparison with the title list further down.
QStringList menuTitles(const QMenuBar& menuBar) {
    QStringList titles;
    for (const QAction* action : menuBar.actions()) titles.append(action->text());
    return titles;
}

// Returns the first action whose text matches exactly, or nullptr when no action matches.
QAction* commandTitled(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->text() == title) return action;
    return nullptr;
}

// The return value says whether the window manager made the window active in time. A false return
// ends a test through ASSERT_TRUE.
bool activate(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

using PlayerControllerTest = PlayerTest;

// The wiring of the program: the table's double-click and its space key both reach the player.
TEST_F(PlayerControllerTest, DoubleClickOrSpaceInTheItemTablePlaysTheItemInThePlayerWindow) {
    const std::vector<ObjectRef> items = importMovies({"clip.mp4", "clip.mkv"});
    FilelistTableView& table = mainInterface().filelistTableView();
    ASSERT_TRUE(activate(mainInterface().mainWindow()));
    // The first column that is not hidden is used, because a hidden column has no area to click.
    int shownColumn = 0;
    while (table.horizontalHeader()->isSectionHidden(shownColumn)) ++shownColumn;
    const auto rowCentre = [&](int row) { return table.visualRect(table.model()->index(row, shownColumn)).center(); };

    const std::vector<std::pair<const char*, std::function<void()>>> gestures = {
        {"double-click", [&] { QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, rowCentre(1)); }},
        {"space", [&] {
             filelist().setSelectedObjects({items[0]});
             table.setFocus();
             QTest::keyClick(&table, Qt::Key_Space);
         }},
    };
    for (const auto& [gesture, perform] : gestures) {
        ASSERT_TRUE(activate(mainInterface().mainWindow())) << gesture;
        // A single click selects row 1. Double-clicking then plays that row. The space gesture
        // first moves the selection back to items[0], so each gesture plays a different item.
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, rowCentre(1));
        perform();
        // The item played is read from the selection, so each gesture's expected item follows from
        // what it selected.
        const ObjectRef played = filelist().selectedObjects().front();
        // Both the params and the playing state are polled, because loading and starting happen
        // after the event returns.
        ASSERT_TRUE(spinUntil([&] { return viewPlayer().params() == played && playing(); })) << gesture;
        EXPECT_TRUE(playerWindow().isVisible()) << gesture;
        EXPECT_TRUE(QTest::qWaitForWindowActive(&playerWindow())) << gesture << ": made key";
        EXPECT_EQ(playerWindow().windowTitle(), played->stringValue(u"title")) << gesture;
        EXPECT_EQ(panelItems_.back(), played) << gesture;
        EXPECT_EQ(chapterItems_.back(), played) << gesture;
    }
    // Two gestures on two different items give two hand-overs.
    EXPECT_EQ(panelItems_.size(), 2u) << "one hand-over per new item";
}

// Presses while the delay runs only move the selection: the movie playing goes on, and the
// item where the presses stop is the one loaded, once, when the delay after the last has passed.
TEST_F(PlayerControllerTest, NextThreeTimesMovesAtOnceAndLoadsOnlyTheLastItemAfterTheDelay) {
    const std::vector<ObjectRef> items = importMovies({"hundred-seconds.mp4", "clip.webm", "clip.mp4", "clip.mkv"});
    ASSERT_EQ(items.size(), 4u);
    playItem(items[0]);
    const platform::movie::MoviePlayback* playingMovie = view().loadedMovie();
    panelItems_.clear();
    chapterItems_.clear();

    QElapsedTimer sinceLastPress;
    for (int press = 1; press <= 3; ++press) {
        // Each press moves the selection at once, one row per press: 1, 2, then 3.
        player().controls().btnNext->click();
        sinceLastPress.start();
        // sinceLastPress restarts on every press, so the elapsed check below measures from the
        // third press.
        EXPECT_EQ(filelist().selectionIndexes(), std::vector<int>{press}) << "press " << press;
    }
    EXPECT_EQ(viewPlayer().selectTimer().interval(), ViewPlayer::selectIntervalMilliseconds);
    ASSERT_TRUE(spinUntil([&] {
        // These checks run on every poll while nothing has been handed over. They show that the
        // old movie stays loaded and playing through the delay.
        if (panelItems_.empty()) {
            EXPECT_EQ(view().loadedMovie(), playingMovie) << "nothing is loaded during the delay";
            EXPECT_TRUE(view().isPlaying()) << "the old movie plays on";
        }
        return !panelItems_.empty();
    }));
    // The load comes no sooner than the select interval after the last press.
    EXPECT_GE(sinceLastPress.elapsed(), ViewPlayer::selectIntervalMilliseconds);
    // Only the item where the presses stopped is handed over, once.
    EXPECT_EQ(panelItems_, std::vector<ObjectRef>{items[3]});
    EXPECT_EQ(chapterItems_, std::vector<ObjectRef>{items[3]});
    EXPECT_EQ(viewPlayer().params(), items[3]);

    // Next at the last row and Previous at the first row leave the selection where it is and start
    // no timer.
    player().controls().btnNext->click();
    EXPECT_EQ(filelist().selectionIndexes(), std::vector<int>{3}) << "next at the last item";
    EXPECT_FALSE(viewPlayer().selectTimer().isActive());
    filelist().setSelectionIndexes({0});
    player().controls().btnPrev->click();
    EXPECT_EQ(filelist().selectionIndexes(), std::vector<int>{0}) << "previous at the first item";
    EXPECT_FALSE(viewPlayer().selectTimer().isActive());
    // Neither press at an edge loaded anything more.
    EXPECT_EQ(panelItems_.size(), 1u);
}

// With repeat all the next item follows a movie's end, the first after the last, without the
// player window taking the keyboard from the window that has it.
TEST_F(PlayerControllerTest, RepeatAllPlaysTheFirstItemAfterTheLastWithoutMakingThePlayerKey) {
    // A repeat value of 1 is the mode under test here, in which the first item follows the last.
    prefs::setDefaultIntValue(1, QStringLiteral("optPlayRepeat"));
    const std::vector<ObjectRef> items = importMovies({"half-second.mp4", "clip.mkv"});
    ASSERT_EQ(items.size(), 2u);
    // This check confirms that clip.mkv is the second and last item, so its end must lead back to
    // items[0].
    ASSERT_EQ(items[1]->stringValue(u"filePath"), QString::fromStdString(testMovie("clip.mkv").string()));
    playItem(items[1]);
    // Playback is stopped and the main window activated first. Playback then resumes from the
    // view, so the end arrives while the main window has the keyboard.
    viewPlayer().stopMovie();
    ASSERT_TRUE(activate(mainInterface().mainWindow()));
    view().setMoviePlay(true);

    ASSERT_TRUE(spinUntil([&] { return viewPlayer().params() == items[0]; })) << "the first item follows the last";
    EXPECT_EQ(filelist().selectedObjects(), std::vector<ObjectRef>{items[0]});
    EXPECT_TRUE(spinUntil([this] { return playing(); }));
    EXPECT_EQ(QApplication::activeWindow(), &mainInterface().mainWindow()) << "the player is not made key";
    EXPECT_TRUE(playerWindow().isVisible());
}

// name labels the case in test names and in failure output. repeat is the optPlayRepeat value.
// movies holds the one or two files to import.
struct ReplayCase {
    const char* name;
    int repeat;
    std::vector<const char*> movies;
};

// gtest calls this to print a parameter, so failures show the case name instead of raw bytes.
void PrintTo(const ReplayCase& testCase, std::ostream* out) { *out << testCase.name; }

class RepeatReplayTest : public PlayerTest, public ::testing::WithParamInterface<ReplayCase> {};

// Repeat one, and repeat all with a single item, start the same movie again from its start
// without loading it again.
TEST_P(RepeatReplayTest, TheSameMoviePlaysAgainFromItsStartWithoutReload) {
    prefs::setDefaultIntValue(GetParam().repeat, QStringLiteral("optPlayRepeat"));
    std::vector<ObjectRef> items;
    // importMovies is given a braced list, so a case holds one movie or two.
    if (GetParam().movies.size() == 1) items = importMovies({GetParam().movies[0]});
    else items = importMovies({GetParam().movies[0], GetParam().movies[1]});
    // The item played last in the import is the one that must repeat.
    const ObjectRef repeated = items.back();
    playItem(repeated);
    // The address of the loaded playback object is kept, to show later that nothing was loaded
    // anew.
    const platform::movie::MoviePlayback* movie = view().loadedMovie();
    PostedNotifications ends({MoviePlayerView::movieDidEndNotification}, &view());

    // Replay is seen through the view's own end notification, followed by playing again from under
    // half a second.
    ASSERT_TRUE(spinUntil([&] { return ends.count(MoviePlayerView::movieDidEndNotification) >= 1; }));
    ASSERT_TRUE(spinUntil([this] { return playing(); })) << "it plays again";
    EXPECT_LT(currentSeconds(), 0.5) << "from the start";
    EXPECT_EQ(view().loadedMovie(), movie) << "not loaded again";
    EXPECT_EQ(panelItems_.size(), 1u);
    EXPECT_EQ(viewPlayer().params(), repeated);
    EXPECT_EQ(filelist().selectedObjects(), std::vector<ObjectRef>{repeated});
}

// Repeat one (2) with two items, and repeat all (1) with a single item, must both replay the same
// movie in place.
INSTANTIATE_TEST_SUITE_P(Modes, RepeatReplayTest,
                         ::testing::Values(ReplayCase{"RepeatOne", 2, {"half-second.mp4", "clip.mkv"}},
                                           ReplayCase{"RepeatAllWithOneItem", 1, {"half-second.mp4"}}),
                         [](const ::testing::TestParamInfo<ReplayCase>& info) { return std::string(info.param.name); });

TEST_F(PlayerControllerTest, RepeatAllOverAnEmptyListPlaysNothing) {
    prefs::setDefaultIntValue(1, QStringLiteral("optPlayRepeat"));
    const std::vector<ObjectRef> items = importMovies({"half-second.mp4"});
    playItem(items[0]);
    viewPlayer().stopMovie();  // the list empties before the end, however early it comes
    // The filter matches no item, so the arranged list is empty when the end comes.
    filelist().setFilterPredicate(Predicate::equal(QStringLiteral("uniqueId"), QStringLiteral("none")));
    ASSERT_TRUE(filelist().arrangedObjects().empty());
    // Counted rather than watched: a loaded machine can run the short wait out between looks.
    QSignalSpy waitsRunOut(&viewPlayer().playTimer(), &QTimer::timeout);
    view().setMoviePlay(true);

    // The repeat wait runs out exactly once. With nothing in the list, nothing is selected and the
    // select timer never starts.
    ASSERT_TRUE(spinUntil([&] { return waitsRunOut.count() == 1; })) << "the end starts the wait";
    EXPECT_FALSE(viewPlayer().selectTimer().isActive()) << "nothing selected, nothing to play";
    EXPECT_TRUE(filelist().selectedObjects().empty());
    EXPECT_FALSE(playing());
    // The only hand-over is the first item's.
    EXPECT_EQ(panelItems_.size(), 1u);
}

// Any start, stop or rate change during the repeat interval abandons what was to follow.
TEST_F(PlayerControllerTest, StopOrARateChangeDuringTheRepeatIntervalCancelsIt) {
    // The long interval keeps playTimer running while each interruption is made.
    prefs::setDefaultFloatValue(600.0f, QStringLiteral("optPlayInterval"));  // long enough to act within
    const std::vector<ObjectRef> items = importMovies({"half-second.mp4", "clip.mkv"});
    const std::vector<std::pair<const char*, std::function<void()>>> interruptions = {
        {"stop", [this] { viewPlayer().stopMovie(); }},
        {"play", [this] { viewPlayer().playMovie(); }},
        {"rate change", [this] { view().setMoviePlay(true); }},  // the movie view alone
    };
    playItem(items[0]);
    for (const int repeat : {1, 2}) {
        prefs::setDefaultIntValue(repeat, QStringLiteral("optPlayRepeat"));
        for (const auto& [interruption, interrupt] : interruptions) {
            // replayMovie starts the repeat wait, which shows as playTimer going active.
            view().replayMovie();
            ASSERT_TRUE(spinUntil([this] { return viewPlayer().playTimer().isActive(); })) << interruption;
            // Each interruption must stop both timers at once, for repeat all (1) and repeat one
            // (2).
            interrupt();
            EXPECT_FALSE(viewPlayer().playTimer().isActive()) << interruption << ", repeat " << repeat;
            EXPECT_FALSE(viewPlayer().selectTimer().isActive()) << interruption << ", repeat " << repeat;
            // Stopping between rounds makes each round start from the same stopped state.
            viewPlayer().stopMovie();
        }
    }
    // No interruption let another item be loaded or handed over.
    EXPECT_EQ(viewPlayer().params(), items[0]);
    EXPECT_EQ(panelItems_.size(), 1u);
}

// A movie parked at its end by a skip or by going to the end was not meant to play on.
TEST_F(PlayerControllerTest, AnEndReachedBySkipOrGoToEndDoesNotRepeat) {
    prefs::setDefaultIntValue(1, QStringLiteral("optPlayRepeat"));
    const std::vector<ObjectRef> items = importMovies({"clip.mkv", "clip.mp4"});
    const std::vector<std::pair<const char*, std::function<void()>>> parkings = {
        {"skip", [this] { view().skipMovieTime(60.0f); }},
        {"go to end", [this] { view().gotoMovieTime(MoviePlayerView::movieEnd); }},
    };
    for (const auto& [parking, park] : parkings) {
        playItem(items[0]);
        park();
        // The end frame is checked only after playback settles, so a late position cannot undo it.
        ASSERT_TRUE(spinUntil([this] { return settled(); })) << parking;
        EXPECT_TRUE(view().isEndFrame()) << parking;
        // Even an end reported now finds the movie not meant to play.
        platform::NotificationCenter::defaultCenter().post(MoviePlayerView::movieDidEndNotification, &view());
        // Neither the repeat wait nor the next selection starts for a movie parked this way.
        EXPECT_FALSE(viewPlayer().playTimer().isActive()) << parking;
        EXPECT_FALSE(viewPlayer().selectTimer().isActive()) << parking;
    }
}

TEST_F(PlayerControllerTest, TheCurrentItemPlayedAgainOnlyStartsPlaying) {
    const std::vector<ObjectRef> items = importMovies({"hundred-seconds.mp4"});
    playItem(items[0]);
    viewPlayer().stopMovie();
    view().setMovieCurrentTimeWithSecond(30.0f);
    ASSERT_TRUE(spinUntil([this] { return settled(); }));
    const platform::movie::MoviePlayback* movie = view().loadedMovie();

    // Asking to play the item that is already loaded only resumes it. It does not seek to the
    // start, reload, or hand over again.
    mainInterface().viewMain().playItem();
    // The time is at least 30 s, so the position chosen while stopped is kept.
    EXPECT_GE(currentSeconds(), 30.0) << "no seek";
    EXPECT_TRUE(spinUntil([this] { return playing(); }));
    EXPECT_EQ(view().loadedMovie(), movie) << "no reload";
    EXPECT_EQ(panelItems_.size(), 1u) << "the controller panel is not told again";
    EXPECT_EQ(chapterItems_.size(), 1u) << "the chapter window is not told again";
}

// A movie whose file was missing when it was loaded is loaded again once the file is back; the
// placeholder shown meanwhile never counts as playing.
TEST_F(PlayerControllerTest, AnItemShownAsThePlaceholderIsLoadedAgainWhenItsFileIsBack) {
    // The file is copied into a scratch folder, imported, and then renamed away, so the load finds
    // nothing at the item's path.
    prefs::setDefaultIntValue(1, QStringLiteral("optPlayRepeat"));
    platform::testpeers::ScratchFolder folder;
    const QString path = QString::fromStdString((folder.path() / "moved.mp4").string());
    ASSERT_TRUE(QFile::copy(QString::fromStdString(testMovie("clip.mp4").string()), path));
    ASSERT_TRUE(mainInterface().fileItemManager().importItemWithFilePaths({path}, nullptr, 0));
    // Rearranging brings the new import into arrangedObjects.
    filelist().rearrangeObjects();
    ASSERT_EQ(filelist().arrangedObjects().size(), 1u);
    const ObjectRef item = filelist().arrangedObjects().front();
    const QString away = path + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(path, away));

    filelist().setSelectedObjects({item});
    mainInterface().viewMain().playItem();
    ASSERT_EQ(viewPlayer().params(), item);
    ASSERT_FALSE(view().isAvailable()) << "the placeholder";
    // Pressing Play on the placeholder must leave nothing playing, so the button keeps its play
    // image.
    player().controls().btnPlay->click();
    EXPECT_FALSE(view().isCurrentPlaying());
    EXPECT_EQ(player().controls().btnPlay->property("imageName").toString(), QStringLiteral("btn_ctrl_play"))
        << "nothing plays, so nothing to stop";

    ASSERT_TRUE(QFile::rename(away, path));
    // With the file back, playing the same item loads it afresh, unlike an item already loaded as
    // a real movie.
    playItem(item);
    EXPECT_TRUE(view().isAvailable()) << "the movie, not the placeholder";
    EXPECT_TRUE(spinUntil([this] { return playing(); }));
}

// Movie > Play in the main window, with the player window closed, plays where it is seen; the
// commands that act on the movie as it is seen and heard wait for the window.
TEST_F(PlayerControllerTest, PlayWithThePlayerWindowClosedShowsIt) {
    mainInterface().mainWindow().show();  // closing the player is then not quitting
    playItem(importMovies({"hundred-seconds.mp4"}).front());
    ASSERT_TRUE(playerWindow().close());
    // Closing the player window stops playback.
    ASSERT_TRUE(spinUntil([this] { return !playing(); }));
    QMenu& movieMenu = *player().menus().at(0);
    // Emitting aboutToShow runs the menu's update as opening it would.
    emit movieMenu.aboutToShow();
    // These commands act on the movie as seen and heard, so they stay disabled while the window is
    // closed.
    for (const char* title : {"Louder", "Softer", "Mute", "Thumbnail from Current Frame"})
        EXPECT_FALSE(commandTitled(movieMenu, QString::fromLatin1(title))->isEnabled()) << title << " with the window closed";

    QAction* play = commandTitled(movieMenu, QStringLiteral("Play"));
    ASSERT_TRUE(play->isEnabled());
    // Play stays enabled and, when triggered, opens the player window as well as playing.
    play->trigger();
    EXPECT_TRUE(playerWindow().isVisible());
    EXPECT_TRUE(spinUntil([this] { return playing(); }));
    emit movieMenu.aboutToShow();
    for (const char* title : {"Louder", "Softer", "Mute", "Thumbnail from Current Frame"})
        EXPECT_TRUE(commandTitled(movieMenu, QString::fromLatin1(title))->isEnabled()) << title << " with the window open";
}

// The play button shows what a press does next and does it; the bar's controls, and previous and
// next in the menu, wait for a movie.
TEST_F(PlayerControllerTest, ThePlayButtonShowsAndDoesWhatComesNext) {
    const ViewPlayer::Controls& controls = player().controls();
    const std::initializer_list<QWidget*> barControls{controls.btnPlay,       controls.btnPrev,
                                                      controls.btnNext,       controls.btnController,
                                                      controls.btnFullScreen, controls.sliderPlayVolume};
    QMenu& movieMenu = *player().menus().at(0);
    const std::initializer_list<QAction*> listCommands{commandTitled(movieMenu, QStringLiteral("Previous")),
                                                       commandTitled(movieMenu, QStringLiteral("Next"))};
    // The window is opened before any movie is loaded, so every bar control and Previous and Next
    // must be disabled.
    viewPlayer().openPlayerWindow();  // Window > Player Window, before anything played
    for (QWidget* control : barControls)
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString() << " before any movie";
    for (QAction* command : listCommands) {
        emit movieMenu.aboutToShow();
        EXPECT_FALSE(command->isEnabled()) << command->text().toStdString() << " before any movie";
    }
    // Reads the imageName and tag properties the play button carries, which say what its next
    // press does.
    const auto shows = [&](const char* imageName, int tag) {
        return controls.btnPlay->property("imageName").toString() == QLatin1String(imageName) &&
               controls.btnPlay->property("tag").toInt() == tag;
    };
    EXPECT_TRUE(shows("btn_ctrl_play", ViewPlayer::playTag));

    playItem(importMovies({"hundred-seconds.mp4"}).front());
    for (QWidget* control : barControls) EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    for (QAction* command : listCommands) EXPECT_TRUE(command->isEnabled()) << command->text().toStdString();
    // While playing, the button shows stop with stopTag. Each click below toggles both the
    // playback and the button.
    EXPECT_TRUE(spinUntil([&] { return shows("btn_ctrl_stop", ViewPlayer::stopTag); }));

    controls.btnPlay->click();
    EXPECT_TRUE(spinUntil([this] { return !playing(); }));
    EXPECT_TRUE(spinUntil([&] { return shows("btn_ctrl_play", ViewPlayer::playTag); }));
    controls.btnPlay->click();
    EXPECT_TRUE(spinUntil([this] { return playing(); }));
    EXPECT_TRUE(spinUntil([&] { return shows("btn_ctrl_stop", ViewPlayer::stopTag); }));
}

// The value stored is the one a user reads, not a float's leftovers (0.7, not 0.699999988).
double storedVolume() { return prefs::preferences().userValue("optPlayVolume").toReal(); }

TEST_F(PlayerControllerTest, VolumeStepsStayWithinRangeAndTheSliderFollows) {
    struct Step {
        float before;
        int tag;
        double after;
    };
    // A step is 0.2, clamped to 0 and 1: 0.9 up gives 1.0, 0.1 down gives 0.0, 0.5 up gives 0.7,
    // and 0.5 down gives 0.3. Mute gives 0. Tag 7 is none of the three and leaves 0.6 alone.
    const Step steps[] = {
        {0.9f, ViewPlayer::volumeUp, 1.0},   {0.1f, ViewPlayer::volumeDown, 0.0}, {0.5f, ViewPlayer::volumeUp, 0.7},
        {0.4f, ViewPlayer::volumeUp, 0.6},   {0.5f, ViewPlayer::volumeDown, 0.3}, {0.6f, ViewPlayer::volumeMute, 0.0},
        {0.6f, 7, 0.6},
    };
    const QSlider& slider = *player().controls().sliderPlayVolume;
    for (const Step& step : steps) {
        prefs::setDefaultFloatValue(step.before, QStringLiteral("optPlayVolume"));
        // The slider shows the volume times 100, rounded, even when the preference is set from
        // outside the player.
        EXPECT_EQ(slider.value(), std::lround(step.before * 100)) << "set elsewhere";
        viewPlayer().changePlayVolume(step.tag);
        // The stored double must equal the decimal exactly.
        EXPECT_EQ(storedVolume(), step.after) << step.before << " tag " << step.tag;
        EXPECT_EQ(slider.value(), std::lround(step.after * 100)) << step.before << " tag " << step.tag;
    }
    // Starting from 0.6: mute gives 0, louder gives 0.2, and softer gives 0.0.
    for (const int tag : {ViewPlayer::volumeMute, ViewPlayer::volumeUp, ViewPlayer::volumeDown})
        viewPlayer().changePlayVolume(tag);
    EXPECT_EQ(storedVolume(), 0.0) << "mute, louder, softer";
    // Moving the slider to 70 stores 0.7.
    player().controls().sliderPlayVolume->setValue(70);
    EXPECT_EQ(storedVolume(), 0.7) << "the slider writes the preference";
}

// Mute silences and, used again, gives back the volume it silenced; a step up from silence is
// still one step. With nothing silenced before, it gives back the volume a new user starts with.
TEST_F(PlayerControllerTest, MuteIsAToggleBackToTheVolumeItSilenced) {
    struct Case {
        const char* name;
        float start;
        std::vector<int> tags;
        double after;
    };
    const int mute = ViewPlayer::volumeMute, up = ViewPlayer::volumeUp, down = ViewPlayer::volumeDown;
    // The first case runs before anything was muted.
    const Case cases[] = {
        {"silence never muted", 0.0f, {mute}, prefs::preferences().registeredValue("optPlayVolume").toReal()},
        {"muted", 0.6f, {mute}, 0.0},
        {"mute twice", 0.6f, {mute, mute}, 0.6},
        {"mute three times", 0.8f, {mute, mute, mute}, 0.0},
        {"louder from silence", 0.6f, {mute, up}, 0.2},
        {"mute after a step from silence", 0.6f, {mute, up, mute, mute}, 0.2},
        {"softer, then mute twice", 0.7f, {down, mute, mute}, 0.5},
    };
    // The cases share one player, so the volume remembered by mute carries from case to case. From
    // 0.6, mute gives 0 and mute again gives 0.6. From 0.8, three mutes give 0, then 0.8, then 0.
    // From silence, louder gives 0.2, and two mutes then give 0 and that 0.2 back. From 0.7,
    // softer gives 0.5, and two mutes give 0 and 0.5.
    for (const Case& c : cases) {
        prefs::setDefaultFloatValue(c.start, QStringLiteral("optPlayVolume"));
        for (const int tag : c.tags) viewPlayer().changePlayVolume(tag);
        EXPECT_EQ(storedVolume(), c.after) << c.name;
        EXPECT_EQ(player().controls().sliderPlayVolume->value(), std::lround(c.after * 100)) << c.name;
    }
    prefs::setDefaultFloatValue(0.6f, QStringLiteral("optPlayVolume"));
    viewPlayer().changePlayVolume(mute);
    // A mute from 0.6 gives 0. The slider then sets 0.3. The next mute gives 0 and remembers 0.3,
    // and the mute after it brings 0.3 back.
    player().controls().sliderPlayVolume->setValue(30);
    viewPlayer().changePlayVolume(mute);
    viewPlayer().changePlayVolume(mute);
    EXPECT_EQ(storedVolume(), 0.3) << "the volume chosen on the slider after a mute is the one muted next";
}

TEST_F(PlayerControllerTest, ScaleToFitItemFollowsThePreferenceWhereverItChanges) {
    MenuItemScaleToFit& item = player().menuItemScaleToFit();
    const QString key = QStringLiteral("optMovieKeepAspect");
    ASSERT_TRUE(prefs::defaultBoolValue(key));
    // The item is checked when the aspect is not kept. Its tag is 1 when the aspect is kept and 0
    // when it is not.
    EXPECT_FALSE(item.isChecked());
    EXPECT_EQ(item.tag(), 1);

    prefs::setDefaultBoolValue(false, key);
    // A change written straight to the preference reaches the item without the item being used.
    EXPECT_TRUE(item.isChecked()) << "changed elsewhere";
    EXPECT_EQ(item.tag(), 0);

    playItem(importMovies({"clip.mp4"}).front());
    // The item is asserted enabled only after a movie is loaded, before it is triggered.
    ASSERT_TRUE(item.isEnabled());
    item.trigger();
    EXPECT_TRUE(prefs::defaultBoolValue(key)) << "each use switches";
    EXPECT_FALSE(item.isChecked());
    item.trigger();
    EXPECT_FALSE(prefs::defaultBoolValue(key));
    EXPECT_TRUE(item.isChecked());
}

// `defaults write Cinebrook ...` while the program runs: the observers of the key follow, and
// the keys read where they are used read the new value, with no write of the program's own.
TEST_F(PlayerControllerTest, PreferencesWrittenByAnotherProcessAreTakenIn) {
    const MenuItemScaleToFit& scaleToFit = player().menuItemScaleToFit();
    ASSERT_FALSE(scaleToFit.isChecked());
    for (const std::vector<std::string>& write : {std::vector<std::string>{"optMovieKeepAspect", "-bool", "NO"},
                                                  std::vector<std::string>{"optPlayRepeat", "-int", "1"}}) {
        // The defaults tool runs in its own process with XDG_CONFIG_HOME set to the program's
        // private configuration folder, and writes to the domain Cinebrook.
        std::vector<std::string> command{"env", "XDG_CONFIG_HOME=" + privateConfigFolder().toStdString(), defaultsToolPath,
                                         "write", "Cinebrook"};
        // The key, its type flag and its value are appended, for example optPlayRepeat -int 1.
        command.insert(command.end(), write.begin(), write.end());
        const auto result = platform::testpeers::runCommand(command);
        // The tool's output is shown if it fails.
        ASSERT_EQ(result.exitStatus, 0) << result.output;
    }
    EXPECT_TRUE(spinUntil([&] { return scaleToFit.isChecked(); })) << "the scale-to-fit item observes its key";
    // The repeat preference has no observer here, so it is read again until the new value appears.
    EXPECT_TRUE(spinUntil([] { return prefs::defaultPlayRepeat() == 1; }));
}

// The playlist submenus of the Item menu are the library window's own, in the player window too.
TEST_F(PlayerControllerTest, ThePlayerWindowsItemMenuHoldsThePlaylistSubmenus) {
    QMenu* itemMenu = nullptr;
    // The Item menu is found by its exact text, & marker included.
    for (QAction* action : playerWindow().menuBar()->actions())
        if (action->text() == QStringLiteral("&Item")) itemMenu = action->menu();
    ASSERT_TRUE(itemMenu);
    // The same QMenu objects as the library window's are checked, by their menu actions.
    EXPECT_TRUE(itemMenu->actions().contains(mainInterface().menuAddToPlaylist()->menuAction()));
    EXPECT_TRUE(itemMenu->actions().contains(mainInterface().menuShowPlaylist()->menuAction()));
}

// Both windows show the same menus, and the player's commands are enabled by its state as it
// changes, not only when a menu opens.
TEST_F(PlayerControllerTest, BothWindowsShowOneSetOfMenusEnabledByThePlayersState) {
    // Both bars must show the same titles, in this order.
    const QStringList titles = {"&File", "&Edit", "&Item", "&Movie", "&Window", "&Help"};
    EXPECT_EQ(menuTitles(*mainInterface().mainWindow().menuBar()), titles);
    EXPECT_EQ(menuTitles(*playerWindow().menuBar()), titles);

    // menus() holds the Movie menu first and the Window menu second.
    QMenu& movieMenu = *player().menus().at(0);
    QMenu& windowMenu = *player().menus().at(1);
    QAction* thumbnail = commandTitled(movieMenu, QStringLiteral("Thumbnail from Current Frame"));
    QAction* doubleSize = commandTitled(windowMenu, QStringLiteral("Double Size"));
    ASSERT_TRUE(thumbnail && doubleSize);
    EXPECT_FALSE(thumbnail->isEnabled()) << "no movie";

    const std::vector<ObjectRef> items = importMovies({"clip.mp4", "sound-only.m4a"});
    playItem(items[1]);
    // A sound-only movie still enables the thumbnail command.
    EXPECT_TRUE(thumbnail->isEnabled());
    // Activation reaches the window system and comes back as an event: wait for it.
    EXPECT_TRUE(spinUntil([&] { return doubleSize->isEnabled(); })) << "the player window was made key";

    ASSERT_TRUE(activate(mainInterface().mainWindow()));
    // With the main window active, Double Size is disabled. Always on top enables it again, and
    // the second trigger restores the setting for the rest of the test.
    EXPECT_FALSE(doubleSize->isEnabled()) << "the main window is main";
    player().menuItemAlwaysOnTop().trigger();
    EXPECT_TRUE(player().menuItemAlwaysOnTop().isChecked());
    EXPECT_TRUE(doubleSize->isEnabled()) << "on top counts as main";
    player().menuItemAlwaysOnTop().trigger();
    EXPECT_FALSE(player().menuItemAlwaysOnTop().isChecked());

    // The inserted item points to a path that does not exist, so loading it shows the placeholder.
    const ObjectRef missing = mainInterface().appDelegate().managedObjectContext()->insertObject(u"filelist");
    missing->setValue(u"uniqueId", QStringLiteral("99999999"));
    missing->setValue(u"filePath", QStringLiteral("/nowhere/gone.mp4"));
    viewPlayer().setPlayerView(missing, true, true, false);
    EXPECT_FALSE(viewPlayer().isAvailable());
    // The placeholder disables the thumbnail command.
    EXPECT_FALSE(thumbnail->isEnabled()) << "the placeholder";
}

TEST_F(PlayerControllerTest, ClosingSavesTheFrameForTheNextRun) {
    mainInterface().mainWindow().show();
    viewPlayer().openPlayerWindow();
    playerWindow().setGeometry(130, 90, 720, 520);
    // The geometry is waited for, because the window system applies it after the call.
    ASSERT_TRUE(spinUntil([this] { return playerWindow().geometry() == QRect(130, 90, 720, 520); }));
    ASSERT_TRUE(playerWindow().close());
    // The frame saved on close is read back by another run as x, y, width, height.
    EXPECT_EQ(lineFromAnotherRun("frame "), "frame 130 90 720 520");
}

class PlayerThumbnailTest : public PlayerTest {
protected:
    ViewProcStatus& progress() { return mainInterface().viewProcStatus(); }
    // The thumbnail's path comes from the item's uniqueId.
    QString thumbnailPath(const ObjectRef& item) { return thumbsExtension_::getThumbsImagePath(item->stringValue(u"uniqueId")); }
};

TEST_F(PlayerThumbnailTest, TheCurrentFrameBecomesTheItemsThumbnail) {
    const std::vector<ObjectRef> items = importMovies({"colour-steps.mp4"});
    playItem(items[0]);
    viewPlayer().stopMovie();
    view().setMovieCurrentTimeWithSecond(1.5f);
    ASSERT_TRUE(spinUntil([this] { return settled(); }));
    // The import's thumbnail is removed first, so a file found afterwards was written by this
    // command. The ASSERT requires that one existed.
    ASSERT_TRUE(QFile::remove(thumbnailPath(items[0])));
    // A null sender records these names from any object, in the order they are posted.
    PostedNotifications posted({"itemInfoDidChanged", "movieProcDidStarted", "movieProcDidStopped"}, nullptr);

    viewPlayer().createItemThumbsImage();
    // The order is: processing starts, processing stops, then the item's info changes.
    EXPECT_EQ(posted.names, (std::vector<std::string>{"movieProcDidStarted", "movieProcDidStopped", "itemInfoDidChanged"}));
    // The progress window reports one item of one, under the item's title.
    EXPECT_EQ(progress().countText(), QStringLiteral("1 of 1"));
    EXPECT_EQ(progress().targetNameText(), items[0]->stringValue(u"title"));
    const QImage thumbnail(thumbnailPath(items[0]));
    ASSERT_FALSE(thumbnail.isNull());
    const QColor centre = thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2);
    EXPECT_LT(centre.red(), 60);
    EXPECT_GT(centre.green(), 190) << "lime at 1.5 s";
    EXPECT_LT(centre.blue(), 60);
    // PNG interlace method 1 is Adam7, so the thumbnail is written interlaced.
    EXPECT_EQ(pngInterlaceMethod(thumbnailPath(items[0])), 1);
    // The movie was stopped before the command and is not started by it.
    EXPECT_FALSE(playing()) << "a stopped movie stays stopped";
}

// The one-step run holds the thread from the progress window's opening to its last step:
// the screen shows the full bar as the command returns, before the event loop runs again.
TEST_F(PlayerThumbnailTest, TheProgressOfTheOneStepRunReachesTheScreen) {
    const std::vector<ObjectRef> items = importMovies({"colour-steps.mp4"});
    playItem(items[0]);
    viewPlayer().stopMovie();
    ASSERT_TRUE(spinUntil([this] { return settled(); }));

    viewPlayer().createItemThumbsImage();

    QWidget& window = *progress().procStatusWindow();
    const auto* bar = window.findChild<QProgressBar*>(QStringLiteral("progProcStatus"));
    ASSERT_NE(bar, nullptr);
    // The bar's rectangle is taken in window coordinates, matching the screen picture of the
    // window's geometry.
    const QRect barArea(bar->mapTo(&window, QPoint(0, 0)), bar->size());
    const QColor highlight = bar->palette().color(QPalette::Highlight);
    int filled = 0;
    grabScreenAreaUntil(window.geometry(), [&](const QImage& picture) {
        filled = 0;
        for (int x = barArea.left(); x <= barArea.right(); ++x)
            if (isNearColour(picture.pixel(x, barArea.center().y()), highlight, 48)) ++filled;
        // Up to 4 pixels short of the bar's width still counts as full, which leaves room for its
        // edges.
        return filled >= barArea.width() - 4;
    });
    EXPECT_GE(filled, barArea.width() - 4) << "the bar on screen is filled " << filled << " of " << barArea.width() << " px";
}

TEST_F(PlayerThumbnailTest, AMovieWithoutPictureMakesNoThumbnailAndNoAlert) {
    const std::vector<ObjectRef> items = importMovies({"sound-only.m4a"});
    playItem(items[0]);
    PostedNotifications posted({"itemInfoDidChanged", "movieProcDidStarted"}, nullptr);
    viewPlayer().createItemThumbsImage();
    // For a movie with no picture, nothing is posted, nothing is shown and no file is written.
    EXPECT_TRUE(posted.names.empty());
    EXPECT_TRUE(alerts_.shown().empty());
    EXPECT_FALSE(QFile::exists(thumbnailPath(items[0])));
}

TEST_F(PlayerThumbnailTest, AFailedWriteAlertsAfterClosingTheProgressAndResuming) {
    const std::vector<ObjectRef> items = importMovies({"hundred-seconds.mp4"});
    playItem(items[0]);
    const QString path = thumbnailPath(items[0]);
    ASSERT_TRUE(QFile::remove(path));
    // A folder now sits at the thumbnail's path, so writing the image fails.
    ASSERT_TRUE(QDir().mkpath(path));
    PostedNotifications posted({"itemInfoDidChanged", "movieProcDidStarted", "movieProcDidStopped"}, nullptr);
    // One scripted answer, for the single alert expected.
    alerts_.script({1000});

    viewPlayer().createItemThumbsImage();
    EXPECT_EQ(alerts_.shownMessages(), QStringList{QStringLiteral("Failed creating thumbnail image.")});
    EXPECT_EQ(alerts_.shown().back().informativeText, QString());
    // Processing starts and stops, but no info change is posted because nothing was written.
    EXPECT_EQ(posted.names, (std::vector<std::string>{"movieProcDidStarted", "movieProcDidStopped"}));
    EXPECT_TRUE(spinUntil([this] { return !progress().procStatusWindow()->isVisible(); })) << "the progress closes";
    // The movie playing before the command plays again after the alert.
    EXPECT_TRUE(spinUntil([this] { return playing(); })) << "the movie plays on";
}

// A movie that gives no frame (its file went, so the view shows the no-movie picture) is
// reported after the progress window closes and playback is told to resume.
TEST_F(PlayerThumbnailTest, NoFrameIsReportedOnceTheWorkIsWoundUp) {
    const ObjectRef gone = mainInterface().appDelegate().managedObjectContext()->insertObject(u"filelist");
    gone->setValue(u"uniqueId", QStringLiteral("00000077"));
    gone->setValue(u"title", QStringLiteral("gone"));
    gone->setValue(u"filePath", QStringLiteral("/nowhere/gone.mp4"));
    // The insert is processed before the item is loaded into the player.
    mainInterface().appDelegate().managedObjectContext()->processPendingChanges();
    viewPlayer().setPlayerView(gone, true, true, false);
    ASSERT_FALSE(viewPlayer().isAvailable());
    PostedNotifications posted({"itemInfoDidChanged", "movieProcDidStarted", "movieProcDidStopped"}, nullptr);
    alerts_.script({1000});

    viewPlayer().createItemThumbsImage();
    // The missing frame is reported with its own message, after the one step has been counted.
    EXPECT_EQ(alerts_.shownMessages(), QStringList{QStringLiteral("Can not create movie frame image.")});
    EXPECT_EQ(posted.names, (std::vector<std::string>{"movieProcDidStarted", "movieProcDidStopped"}));
    EXPECT_EQ(progress().countText(), QStringLiteral("1 of 1"));
    EXPECT_TRUE(spinUntil([this] { return !progress().procStatusWindow()->isVisible(); }));
}

// An item without identifier, and an item deleted from the library while it plays, are
// refused before anything starts.
TEST_F(PlayerThumbnailTest, AnItemWithoutIdentifierOrDeletedIsRefused) {
    const std::vector<ObjectRef> items = importMovies({"colour-steps.mp4"});
    platform::objectstore::ObjectContext& context = *mainInterface().appDelegate().managedObjectContext();
    // Each case is named by the informative text its alert must carry.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"UniqueId is not defined.", [&] {
             const ObjectRef unnamed = context.insertObject(u"filelist");
             unnamed->setValue(u"filePath", items[0]->stringValue(u"filePath"));
             // The item has a file path but no uniqueId.
             viewPlayer().setPlayerView(unnamed, false, true, false);
         }},
        {"Item is not found.", [&] {
             viewPlayer().setPlayerView(items[0], false, true, false);
             // The loaded item is deleted from the library and the change processed, so the player
             // keeps an item the store no longer has.
             context.deleteObject(items[0]);
             context.processPendingChanges();
         }},
    };
    for (const auto& [information, prepare] : cases) {
        prepare();
        ASSERT_TRUE(spinUntil([this] { return settled(); })) << information;
        PostedNotifications posted({"itemInfoDidChanged", "movieProcDidStarted"}, nullptr);
        alerts_.script({1000});
        viewPlayer().createItemThumbsImage();
        ASSERT_FALSE(alerts_.shown().empty()) << information;
        EXPECT_EQ(alerts_.shown().back().messageText, QStringLiteral("Can not create thumbnail image.")) << information;
        EXPECT_EQ(alerts_.shown().back().informativeText, QString::fromLatin1(information));
        // Both refusals come before any processing starts, so nothing is posted.
        EXPECT_TRUE(posted.names.empty()) << information;
    }
}

// A store that cannot be read is never saved over, so every quit with changes asks.
class UnsavableStorePlayerTest : public PlayerTest {
protected:
    // Runs before the program starts. It writes bytes that are not a store at the store's path,
    // and scripts the answer to the error shown at start.
    void prepareStart() override {
        QDir().mkpath(storeFolder());
        QFile damaged(storePath());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("damaged");
        alerts_.script({1000});  // the store's error at start
    }
};

// Nothing keeps a windowless process alive: closing the player window when it is the last one
// shown is quitting, unless the close only leaves full screen.
TEST_F(UnsavableStorePlayerTest, ClosingThePlayerWindowLastRunsTheQuitSequenceUnlessItLeavesFullScreen) {
    const QString quitQuestion = QStringLiteral("Could not save changes while quitting. Quit anyway?");
    // The new object gives the store unsaved changes, so quitting has something it cannot save.
    mainInterface().appDelegate().managedObjectContext()->insertObject(u"applist");
    mainInterface().mainWindow().show();
    viewPlayer().openPlayerWindow();
    // The main window closes without quitting while the player window is still shown. The only
    // alert so far is the one from start.
    EXPECT_TRUE(mainInterface().mainWindow().close()) << "the player is still shown";
    EXPECT_EQ(alerts_.shown().size(), 1u) << "no question yet";

    playerWindow().setFullScreen(true);
    // Closing a full-screen player window only leaves full screen. The window stays shown and
    // nothing is asked.
    EXPECT_FALSE(playerWindow().close());
    EXPECT_TRUE(playerWindow().isVisible());
    EXPECT_FALSE(playerWindow().isFullScreen()) << "closing left full screen";
    EXPECT_EQ(alerts_.shown().size(), 1u) << "and asked nothing";

    // The first answer is unused here. The second answers the quit question, and with 1001 the
    // close is refused.
    alerts_.script({1000, 1001});
    EXPECT_FALSE(playerWindow().close()) << "Cancel keeps the window";
    EXPECT_TRUE(playerWindow().isVisible());
    EXPECT_EQ(alerts_.shownMessages().last(), quitQuestion);

    // Answering the quit question with 1000 lets the last window close.
    alerts_.script({1000, 1000});
    EXPECT_TRUE(playerWindow().close()) << "Quit anyway lets it close";
    EXPECT_EQ(alerts_.shownMessages().last(), quitQuestion);
}

}  // namespace
}  // namespace cinebrook::testing
