/*
 * Tests of the gallery and chapter windows inside a running player: opening, closing and keeping
 * only one of them open, keyboard focus, playing a chosen item or chapter, and making, rewriting
 * and removing chapter pictures on disk. The fixture reaches every window, grid and view through
 * player(); each case imports sample movies, plays them, and awaits the state it expects with
 * spinUntil, since fades, loads and seeks end later on the event loop. Alerts are answered from a
 * script set on alerts_ before the call that shows them, and each alert shown is kept for reading
 * back. Some cases read the screen from the X server or type through XTestInput, so they need a
 * real display.
 */
#include "PlayerTestSupport.h"

#include "CommandResult.h"
#include "ScratchFolder.h"

#include "Alert.h"
#include "ChapterExtension.h"
#include "ChapterMatrix.h"
#include "MatrixCell.h"
#include "ChapterWindow.h"
#include "DialogExtension.h"
#include "GalleryMatrix.h"
#include "GalleryWindow.h"
#include "MenuItemChaperInterval.h"
#include "MoviePlayback.h"
#include "ObjectContext.h"
#include "PlayerViewTestSupport.h"
#include "ScreenArea.h"
#include "UserDefaultsExtension.h"
#include "ViewChapter.h"
#include "ViewGallery.h"
#include "ViewPlayController.h"
#include "XTestInput.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace cinebrook::testing {
namespace {

namespace prefs = userDefaultsExtension_;
namespace fs = std::filesystem;

// Preference keys as QString for the prefs helpers: whether each window closes after playing, and
// the chapter interval in seconds.
const QString galleryAutoClose = QString::fromLatin1(ViewGallery::autoCloseKey);
const QString chapterAutoClose = QString::fromLatin1(ViewChapter::autoCloseKey);
const QString chapterInterval = QString::fromLatin1(ViewChapter::autoIntervalKey);

// The PNG header's interlace byte: the file's signature (8), the header chunk's length and type
// (8), then width, height, depth, colour type, compression and filter (13 - 1).
constexpr int pngInterlaceOffset = 8 + 8 + 12;

// True only for a readable file of at least 29 bytes that starts with the PNG signature and whose
// interlace byte, at index 8 + 8 + 12 = 28, is 1, which the PNG standard gives to Adam7
// interlacing.
bool isInterlacedPng(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(pngInterlaceOffset + 1);
    return head.size() == pngInterlaceOffset + 1 && head.startsWith("\x89PNG") && head.at(pngInterlaceOffset) == 1;
}

// The plain files of a folder, without . and .., compared against the picture names a chapter
// folder should hold.
QStringList filesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return names;
}

// A missing or unreadable picture gives an invalid QColor.
QColor centreColour(const QString& path) {
    const QImage image(path);
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// Averages only the pixels of area that lie inside the image, so an area past an edge is clipped;
// with none inside it returns an invalid QColor. The sums are long so that many 255s fit.
QColor meanColour(const QImage& image, const QRect& area) {
    long red = 0, green = 0, blue = 0, count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!image.rect().contains(x, y)) continue;
            const QColor colour = image.pixelColor(x, y);
            red += colour.red();
            green += colour.green();
            blue += colour.blue();
            ++count;
        }
    if (count == 0) return {};
    return QColor(static_cast<int>(red / count), static_cast<int>(green / count), static_cast<int>(blue / count));
}

bool near(const QColor& a, const QColor& b) {
    // Each of red, green and blue may be off by 16; alpha is not compared.
    const int tolerance = 16;
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class GalleryChapterTest : public PlayerTest {
protected:
    ViewGallery& viewGallery() { return player().viewGallery(); }
    ViewChapter& viewChapter() { return player().viewChapter(); }
    GalleryWindow& galleryWindow() { return player().galleryWindow(); }
    ChapterWindow& chapterWindow() { return player().chapterWindow(); }
    GalleryMatrix& galleryMatrix() { return player().galleryMatrix(); }
    ChapterMatrix& chapterMatrix() { return player().chapterMatrix(); }

    // shown means the fade-in has ended, not just that the window is mapped; closed holds only
    // once a fade-out is over, since visibility drops at its end.
    static bool shown(const FadingWindow& window) { return window.isVisible() && !window.isFading(); }
    static bool closed(const FadingWindow& window) { return !window.isVisible(); }

    // The interval item titled so, its submenu built as when it opens.
    QAction* intervalItem(const QString& title) {
        QMenu& menu = *player().menuItemChaperInterval().subMenu();
        emit menu.aboutToShow();
        for (QAction* item : menu.actions())
            if (item->text() == title) return item;
        return nullptr;
    }
    // Titles of all items but separators, built afresh on each call so they count for the movie
    // loaded now: for hundred-seconds.mp4 the 15 sec item reads / 7, for chapters at 0, 15, 30,
    // 45, 60, 75 and 90.
    QStringList intervalTitles() {
        QMenu& menu = *player().menuItemChaperInterval().subMenu();
        emit menu.aboutToShow();
        QStringList titles;
        for (const QAction* item : menu.actions())
            if (!item->isSeparator()) titles.append(item->text());
        return titles;
    }

    // The item's chapter seconds as stored, colon separated, in the order they were added.
    QString chapterSet(const ObjectRef& item) { return item->stringValue(u"chapterSet"); }
    QString chapterFolder(const ObjectRef& item) {
        return chapterExtension_::getChapterFolderPath(item->stringValue(u"uniqueId"));
    }
    QString chapterImage(const ObjectRef& item, int second) {
        return chapterExtension_::getChapterImagePath(item->stringValue(u"uniqueId"), QString::number(second));
    }
    QStringList listedChapterIds() {
        QStringList ids;
        for (const ChapterListEntry& entry : viewChapter().chapterList()) ids.append(entry.chapterId);
        return ids;
    }
    // "none" when nothing is selected, so a failure message shows that case plainly.
    QString selectedChapterId() {
        const auto& selected = chapterMatrix().selectedObject();
        return selected ? selected->chapterId : QStringLiteral("none");
    }

    // Plays the item and stops it at that second.
    void stopAt(const ObjectRef& item, int second) {
        // Stopping before the seek keeps playback from moving the time on, and the wait holds
        // until the seek has settled exactly on that second.
        playItem(item);
        viewPlayer().stopMovie();
        view().setMovieCurrentTimeWithSecond(static_cast<float>(second));
        ASSERT_TRUE(spinUntil([&] { return settled() && view().movieCurrentTimeSec() == second; }));
    }

    // The command of the player's Window menu titled so.
    QAction* windowCommand(const QString& title) {
        // The player's menu at index 1 is searched as the Window menu; a missing title gives
        // nullptr.
        for (QAction* action : player().menus().at(1)->actions())
            if (action->text() == title) return action;
        return nullptr;
    }

    void openGallery() {
        viewGallery().openGalleryWindow();
        ASSERT_TRUE(spinUntil([&] { return shown(galleryWindow()); }));
    }
    void openChapters() {
        viewChapter().openChapterWindow();
        ASSERT_TRUE(spinUntil([&] { return shown(chapterWindow()); }));
    }
};

// ---- The gallery ----

TEST_F(GalleryChapterTest, GalleryOpensOnTheControllersFirstSelectedItemAndItsPage) {
    const std::vector<ObjectRef> items =
        importMovies({"clip.mp4", "clip.mkv", "clip.webm", "clip.avi", "clip.mov", "clip.ogv", "clip.ts", "anamorphic.mp4",
                      "rotated.mp4", "titled.mkv", "half-second.mp4", "hundred-seconds.mp4"});
    ASSERT_EQ(items.size(), 12u);
    filelist().setSelectionIndexes({11, 3});
    openGallery();

    EXPECT_EQ(galleryMatrix().selectedIndex(), 3) << "the first selected in the arranged order";
    EXPECT_EQ(galleryMatrix().selectedObject(), items[3]);
    EXPECT_EQ(galleryMatrix().startIndex(), 0);
    galleryWindow().close();
    ASSERT_TRUE(spinUntil([&] { return closed(galleryWindow()); }));
    // Closing empties the grid, so the open below builds it again from the new selection.
    EXPECT_EQ(galleryMatrix().numberOfPositions(), 0) << "emptied once closed";
    EXPECT_FALSE(galleryMatrix().selectedObject());

    filelist().setSelectionIndexes({11});
    openGallery();
    EXPECT_EQ(galleryMatrix().selectedObject(), items[11]);
    // Index 11 sits on a later page that starts at 10, so startIndex moves while the list's
    // selection is left untouched.
    EXPECT_EQ(galleryMatrix().startIndex(), 10) << "the second page";
    EXPECT_EQ(filelist().selectionIndexes(), std::vector<int>{11}) << "opening leaves the shared selection";
}

// With auto-close on, the item is loaded only once the gallery announced its close, and the
// player window is made key; the main window's selection follows the choice at once.
TEST_F(GalleryChapterTest, GalleryWithAutoClosePlaysOnlyAfterItClosedWithThePlayerWindowKey) {
    prefs::setDefaultBoolValue(true, galleryAutoClose);
    const std::vector<ObjectRef> items = importMovies({"clip.mp4", "clip.mkv", "hundred-seconds.mp4"});
    filelist().setSelectionIndexes({0});
    PostedNotifications closes({GalleryWindow::windowGalleryDidClosedNotification}, &galleryWindow());
    std::vector<bool> galleryShownAtLoad;
    // The hand-off runs when the player loads an item; it notes whether the gallery was still
    // visible then, and still passes the item on to the chapter view.
    viewPlayer().setChapterHandOff([&](const ObjectRef& item) {
        galleryShownAtLoad.push_back(galleryWindow().isVisible());
        viewChapter().setChapter(item);
    });
    openGallery();
    // The third cell, an item other than the one selected in the list.
    ASSERT_TRUE(galleryMatrix().selectIndexCell(2));

    viewGallery().playItem();

    EXPECT_TRUE(viewGallery().isPlay());
    EXPECT_EQ(viewGallery().itemObject(), items[2]);
    EXPECT_EQ(filelist().selectedObjects(), std::vector<ObjectRef>{items[2]}) << "the main selection is the played item";
    // Right after playItem the list selection has already changed, but the player keeps its old
    // item until the fade ends.
    EXPECT_NE(viewPlayer().params(), items[2]) << "nothing loads while the gallery fades";
    ASSERT_TRUE(spinUntil([&] { return viewPlayer().params() == items[2] && playing(); }));
    EXPECT_EQ(galleryShownAtLoad, std::vector<bool>{false}) << "loaded once the gallery has closed";
    EXPECT_EQ(closes.count(GalleryWindow::windowGalleryDidClosedNotification), 1);
    // Once the gallery is gone, the player window, not the gallery, has to become active.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&playerWindow()));
    EXPECT_FALSE(galleryWindow().isVisible());
    EXPECT_FALSE(viewGallery().isPlay());
    EXPECT_EQ(galleryMatrix().numberOfPositions(), 0);
}

TEST_F(GalleryChapterTest, GalleryWithoutAutoClosePlaysAtOnceAndStaysOpen) {
    prefs::setDefaultBoolValue(false, galleryAutoClose);
    const std::vector<ObjectRef> items = importMovies({"clip.mp4", "clip.mkv", "hundred-seconds.mp4"});
    openGallery();
    ASSERT_EQ(galleryMatrix().selectedIndex(), 0) << "no shared selection: the first item";
    ASSERT_TRUE(galleryMatrix().selectIndexCell(1));

    viewGallery().playItem();

    EXPECT_EQ(viewPlayer().params(), items[1]) << "loaded at once";
    EXPECT_EQ(filelist().selectedObjects(), std::vector<ObjectRef>{items[1]});
    ASSERT_TRUE(spinUntil([&] { return playing(); }));
    EXPECT_TRUE(shown(galleryWindow()));
    // isClosing false: no fade-out was started at all.
    EXPECT_FALSE(galleryWindow().isClosing());
    EXPECT_EQ(galleryMatrix().selectedObject(), items[1]);
}

// The grid still holds the record; it is looked up again before playing.
TEST_F(GalleryChapterTest, GalleryItemDeletedBehindItAlertsAndPlaysNothing) {
    const std::vector<ObjectRef> items = importMovies({"clip.mp4", "clip.mkv"});
    openGallery();
    ASSERT_TRUE(galleryMatrix().selectIndexCell(1));
    // Deleted through the managed context while the grid still holds the reference, so playItem
    // has to find the item gone instead of loading it.
    const ObjectRef doomed = galleryMatrix().selectedObject();
    mainInterface().appDelegate().managedObjectContext()->deleteObject(doomed);
    ASSERT_TRUE(doomed->isDeleted());
    // The alert's only button, Cancel, is answered with the first-button reply.
    alerts_.script({firstButtonAnswer});

    viewGallery().playItem();

    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].messageText, QStringLiteral("Can not play item."));
    EXPECT_EQ(alerts_.shown()[0].informativeText, QStringLiteral("Item is not found."));
    EXPECT_EQ(alerts_.shown()[0].buttonTitles, QStringList{QStringLiteral("Cancel")});
    EXPECT_FALSE(viewGallery().isPlay());
    EXPECT_FALSE(viewGallery().itemObject());
    // The gallery goes through its fade, so its close is awaited.
    ASSERT_TRUE(spinUntil([&] { return closed(galleryWindow()); })) << "the alert closes the gallery";
    EXPECT_FALSE(viewPlayer().params()) << "nothing played";
    EXPECT_FALSE(view().hasMovie());
}

TEST_F(GalleryChapterTest, OpeningEitherWindowClosesTheOther) {
    importMovies({"clip.mp4"});
    openChapters();
    openGallery();
    EXPECT_TRUE(closed(chapterWindow()));
    openChapters();
    EXPECT_TRUE(closed(galleryWindow()));
}

TEST_F(GalleryChapterTest, AnyAlertOrFullScreenChangeClosesBothWindows) {
    const std::vector<ObjectRef> items = importMovies({"hundred-seconds.mp4"});
    playItem(items[0]);
    // Both windows are tried in turn; each is opened again before every trigger, because the one
    // before closed it.
    const std::vector<std::function<void()>> openings = {[this] { openGallery(); }, [this] { openChapters(); }};
    for (const auto& opening : openings) {
        opening();
        // The scripted reply lets displayMessage return without a user.
        alerts_.script({firstButtonAnswer});
        dialogExtension_::displayMessage(alerts_, this, QStringLiteral("alert"), QStringLiteral("Any."), QString(),
                                         QStringLiteral("Cancel"));
        EXPECT_TRUE(spinUntil([&] { return closed(galleryWindow()) && closed(chapterWindow()); })) << "after an alert";

        opening();
        // changeFullScreen toggles: the first call enters full screen and the second leaves it,
        // and each change closes whichever window is open.
        viewPlayer().changeFullScreen();
        EXPECT_TRUE(spinUntil([&] { return closed(galleryWindow()) && closed(chapterWindow()); })) << "into full screen";
        opening();
        viewPlayer().changeFullScreen();
        EXPECT_TRUE(spinUntil([&] { return closed(galleryWindow()) && closed(chapterWindow()); })) << "out of full screen";
    }
}

TEST_F(GalleryChapterTest, PanelButtonsAndWindowMenuOpenAndCloseTheWindowsEnabledByTheQueries) {
    const std::vector<ObjectRef> items = importMovies({"hundred-seconds.mp4"});
    QMenu& windowMenu = *player().menus().at(1);
    const auto command = [&](const QString& title) -> QAction* {
        for (QAction* action : windowMenu.actions())
            if (action->text() == title) return action;
        return nullptr;
    };
    QAction* gallery = command(QStringLiteral("Gallery"));
    QAction* chapters = command(QStringLiteral("Chapters"));
    QAction* interval = &player().menuItemChaperInterval();
    ASSERT_TRUE(gallery && chapters);
    ASSERT_TRUE(windowMenu.actions().contains(interval));
    ASSERT_TRUE(interval->menu());
    // The Window menu asks for its items' enabled states as it is about to show; with no movie
    // only the gallery can open.
    emit windowMenu.aboutToShow();
    EXPECT_TRUE(gallery->isEnabled());
    EXPECT_FALSE(chapters->isEnabled()) << "no movie";
    EXPECT_FALSE(interval->isEnabled()) << "no movie";

    playItem(items[0]);
    // No new aboutToShow is sent here, so the states change with the player alone.
    EXPECT_TRUE(chapters->isEnabled()) << "follows the player's state";
    EXPECT_TRUE(interval->isEnabled());

    const ViewPlayController::Controls& panel = player().viewPlayController().controls();
    // The panel buttons toggle: a second click on the gallery button closes the gallery.
    panel.btnGallery->click();
    ASSERT_TRUE(spinUntil([&] { return shown(galleryWindow()); }));
    panel.btnGallery->click();
    ASSERT_TRUE(spinUntil([&] { return closed(galleryWindow()); }));
    panel.btnChapter->click();
    ASSERT_TRUE(spinUntil([&] { return shown(chapterWindow()); }));
    EXPECT_EQ(player().chapterGearMenu()->actions().first(), interval) << "the gear offers the intervals too";
    // Menu commands switch between the windows: opening one closes the other, and triggering
    // Chapters while it shows closes it.
    gallery->trigger();
    ASSERT_TRUE(spinUntil([&] { return shown(galleryWindow()) && closed(chapterWindow()); }));
    chapters->trigger();
    ASSERT_TRUE(spinUntil([&] { return shown(chapterWindow()) && closed(galleryWindow()); }));
    chapters->trigger();
    ASSERT_TRUE(spinUntil([&] { return closed(chapterWindow()); }));
}

// Opened from the Window menu or the controller panel, the gallery has the keyboard at once: Right
// (a key the X server delivers to the window that has the input focus) moves its current cell,
// and Return plays the cell's item, with no click on the gallery.
TEST_F(GalleryChapterTest, GalleryOpenedFromTheMenuOrThePanelTakesRightAndReturnWithoutAClick) {
    prefs::setDefaultBoolValue(false, galleryAutoClose);
    const std::vector<ObjectRef> items = importMovies({"clip.mp4", "clip.mkv", "hundred-seconds.mp4"});
    QAction* galleryCommand = windowCommand(QStringLiteral("Gallery"));
    ASSERT_TRUE(galleryCommand);
    const struct {
        const char* way;
        std::function<void()> open;
    } ways[] = {
        {"the Window menu", [&] { galleryCommand->trigger(); }},
        {"the controller panel", [&] { player().viewPlayController().controls().btnGallery->click(); }},
    };
    // One fake keyboard serves both rounds; each round starts with the player window active, so
    // the gallery can only get the keys if opening it moved the focus.
    platform::XTestInput keyboard;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        // Replaying the first item each round, after the last round's Return played the second,
        // brings the gallery back to cell 0, as asserted below.
        playItem(items[0]);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&playerWindow()));
        way.open();
        ASSERT_TRUE(spinUntil([&] { return shown(galleryWindow()) && galleryWindow().isActiveWindow(); }));
        ASSERT_EQ(galleryMatrix().selectedIndex(), 0);

        keyboard.tapKey(keyboard.keyCodeOfKeysym("Right"));
        ASSERT_TRUE(spinUntil([&] { return galleryMatrix().selectedIndex() == 1; })) << "Right moved the current cell";
        keyboard.tapKey(keyboard.keyCodeOfKeysym("Return"));
        EXPECT_TRUE(spinUntil([&] { return viewPlayer().params() == items[1]; })) << "Return played the cell's item";
        EXPECT_EQ(viewGallery().itemObject(), items[1]);

        galleryWindow().close();
        ASSERT_TRUE(spinUntil([&] { return closed(galleryWindow()); }));
    }
}

// ---- Chapters ----

// The chapter window is laid out as the gallery is, and has the keyboard at once too.
TEST_F(GalleryChapterTest, ChapterWindowOpenedFromTheMenuTakesRightAndReturnWithoutAClick) {
    prefs::setDefaultBoolValue(false, chapterAutoClose);
    const std::vector<ObjectRef> items = importMovies({"hundred-seconds.mp4"});
    playItem(items[0]);
    // Chapters every 30 seconds, at 0, 30, 60 and 90; making them opens the chapter window, which
    // is then closed, so the menu command below must open it again and take focus from the player
    // window.
    prefs::setDefaultIntValue(30, chapterInterval);
    viewChapter().createItemChapter(ViewChapter::atInterval);
    ASSERT_TRUE(spinUntil([&] { return shown(chapterWindow()); }));
    chapterWindow().close();
    ASSERT_TRUE(spinUntil([&] { return closed(chapterWindow()); }));
    playerWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&playerWindow()));
    QAction* chaptersCommand = windowCommand(QStringLiteral("Chapters"));
    ASSERT_TRUE(chaptersCommand);

    chaptersCommand->trigger();
    ASSERT_TRUE(spinUntil([&] { return shown(chapterWindow()) && chapterWindow().isActiveWindow(); }));
    ASSERT_EQ(selectedChapterId(), QStringLiteral("0"));
    platform::XTestInput keyboard;
    keyboard.tapKey(keyboard.keyCodeOfKeysym("Right"));
    ASSERT_TRUE(spinUntil([&] { return selectedChapterId() == QStringLiteral("30"); })) << "Right moved the current cell";
    keyboard.tapKey(keyboard.keyCodeOfKeysym("Return"));
    // Playback is awaited past 30 seconds, the time of the chosen chapter.
    ASSERT_TRUE(spinUntil([&] { return viewChapter().itemObject() && settled() && playing() && currentSeconds() >= 30.0; }))
        << "Return played from the chapter";
    EXPECT_EQ(viewChapter().itemObject()->timeSec, 30);
}

TEST_F(GalleryChapterTest, IntervalOfFifteenSecondsMakesSevenInterlacedPicturesAndSelectsTheFirst) {
    const std::vector<ObjectRef> items = importMovies({"hundred-seconds.mp4"});
    playItem(items[0]);
    ASSERT_TRUE(playing());
    EXPECT_TRUE(intervalTitles().contains(QStringLiteral("15 sec / 7")));
    QAction* fifteen = intervalItem(QStringLiteral("15 sec / 7"));
    ASSERT_NE(fifteen, nullptr);
    // A different interval stored beforehand shows that triggering the item is what writes 15.
    prefs::setDefaultIntValue(60, chapterInterval);

    fifteen->trigger();

    EXPECT_EQ(prefs::defaultIntValue(chapterInterval), 15) << "the choice is stored";
    EXPECT_EQ(chapterSet(items[0]), QStringLiteral("0:15:30:45:60:75:90"));
    EXPECT_EQ(filesIn(chapterFolder(items[0])),
              QStringList({"0.png", "15.png", "30.png", "45.png", "60.png", "75.png", "90.png"}));
    // Every picture is at most 100 by 100 pixels and interlaced.
    for (const QString& name : filesIn(chapterFolder(items[0]))) {
        const QString path = chapterFolder(items[0]) + u'/' + name;
        const QSize size = QImageReader(path).size();
        EXPECT_TRUE(size.isValid() && size.width() <= 100 && size.height() <= 100) << name.toStdString();
        EXPECT_TRUE(isInterlacedPng(path)) << name.toStdString();
    }
    EXPECT_EQ(listedChapterIds(), QStringList({"0", "15", "30", "45", "60", "75", "90"}));
    EXPECT_EQ(selectedChapterId(), QStringLiteral("0"));
    EXPECT_EQ(chapterMatrix().numberOfPositions() >= 7, true);
    EXPECT_TRUE(spinUntil([&] { return shown(chapterWindow()); })) << "the hidden window opens on the chapters";
    EXPECT_TRUE(spinUntil([&] { return playing(); })) << "the movie goes on";
    const QStringList titles = intervalTitles();
    EXPECT_EQ(titles, QStringList({"15 sec / 7", "30 sec / 4", "60 sec / 2", "5 min / 1", "10 min / 1", "30 min / 1"}));
    EXPECT_TRUE(intervalItem(QStringLiteral("15 sec / 7"))->isChecked());
    EXPECT_FALSE(intervalItem(QStringLiteral("30 sec / 4"))->isChecked());
}

// A key-frame-only seek shows red for every second of this movie; a decode that passes over a
// frame shows the next colour a frame early.
TEST_F(GalleryChapterTest, IntervalOfOneSecondOverColourStepsTakesTheFrameShownAtEachSecond) {
    const std::vector<ObjectRef> items = importMovies({"colour-steps.mp4"});
    playItem(items[0]);
    prefs::setDefaultIntValue(1, chapterInterval);

    viewChapter().createItemChapter(ViewChapter::atInterval);

    EXPECT_EQ(chapterSet(items[0]), QStringLiteral("0:1:2:3:4")) << "four whole seconds: 4 / 1 + 1 chapters";
    // The expected centre colour for each second from 0 to 4.
    const std::vector<QColor> expected = {Qt::red, QColor(0, 255, 0), Qt::blue, Qt::white, Qt::white};
    for (int second = 0; second <= 4; ++second) {
        const QColor colour = centreColour(chapterImage(items[0], second));
        EXPECT_TRUE(near(colour, expected[static_cast<std::size_t>(second)]))
            << "at " << second << " s: " << colour.name().toStdString();
    }
}

// Made here: a two-hour clip at one frame a second, small enough to write in a moment.
TEST_F(GalleryChapterTest, TwoHourClipAsksBeforeOneHundredTwentyOneChaptersAndCancelChangesNothing) {
    platform::testpeers::ScratchFolder scratch;
    const fs::path clip = scratch.path() / "two-hours.mp4";
    // ffmpeg's lavfi testsrc writes 7200 seconds at one 64 by 48 frame a second with the fastest
    // x264 preset, so the clip really lasts two hours.
    const auto made = platform::testpeers::runCommand(
        {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
         "testsrc=duration=7200:size=64x48:rate=1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
         clip.string()});
    ASSERT_EQ(made.exitStatus, 0) << made.output;
    ASSERT_TRUE(mainInterface().fileItemManager().importItemWithFilePaths({QString::fromStdString(clip.string())}, nullptr, 0));
    ASSERT_TRUE(spinUntil([&] { return filelist().arrangedObjects().size() == 1u; }));
    const ObjectRef item = filelist().arrangedObjects().front();
    // One chapter at 600 s first, so the cancel can be shown to leave an existing set and picture
    // alone.
    stopAt(item, 600);
    viewChapter().createItemChapter(ViewChapter::atCurrentTime);
    ASSERT_EQ(chapterSet(item), QStringLiteral("600"));
    ASSERT_TRUE(spinUntil([&] { return shown(chapterWindow()); }));
    chapterWindow().close();
    ASSERT_TRUE(spinUntil([&] { return closed(chapterWindow()); }));
    viewPlayer().playMovie();
    ASSERT_TRUE(spinUntil([&] { return playing(); }));
    // The second button of the coming Create/Cancel alert, that is Cancel.
    alerts_.script({secondButtonAnswer});

    // 7200 / 60 = 120 steps plus the chapter at 0 gives 121, above the 30 that brings up the
    // question.
    QAction* sixty = intervalItem(QStringLiteral("60 sec / 121"));
    ASSERT_NE(sixty, nullptr);
    sixty->trigger();

    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].messageText, QStringLiteral("Create over 30 (121) chapters.\nContinue create?"));
    EXPECT_EQ(alerts_.shown()[0].informativeText, QStringLiteral("It needs much time for creating."));
    EXPECT_EQ(alerts_.shown()[0].buttonTitles, QStringList({"Create", "Cancel"}));
    EXPECT_EQ(chapterSet(item), QStringLiteral("600"));
    EXPECT_EQ(filesIn(chapterFolder(item)), QStringList{"600.png"});
    // Though nothing is made, the window closed before the trigger opens again on the unchanged
    // list.
    EXPECT_TRUE(spinUntil([&] { return shown(chapterWindow()); })) << "the hidden window opens";
    EXPECT_EQ(listedChapterIds(), QStringList{"600"});
    EXPECT_EQ(chapterMatrix().cellAt(0) ? chapterMatrix().cellAt(0)->itemIndex() : -1, 0) << "the grid shows the list";
    EXPECT_TRUE(spinUntil([&] { return playing(); })) << "the movie plays again";
}

TEST_F(GalleryChapterTest, AddingAtTheSameSecondAgainKeepsTheSetRewritesThePictureAndSelectsIt) {
    const std::vector<ObjectRef> items = importMovies({"hundred-seconds.mp4"});
    stopAt(items[0], 45);
    viewChapter().createItemChapter(ViewChapter::atCurrentTime);
    stopAt(items[0], 20);
    viewChapter().createItemChapter(ViewChapter::atCurrentTime);
    // The stored set keeps the order the chapters were added in.
    ASSERT_EQ(chapterSet(items[0]), QStringLiteral("45:20"));
    EXPECT_EQ(selectedChapterId(), QStringLiteral("20"));
    // The picture at 45 is overwritten with text, so only a rewrite makes it a readable image
    // again.
    const QString picture = chapterImage(items[0], 45);
    {
        QFile spoilt(picture);
        ASSERT_TRUE(spoilt.open(QIODevice::WriteOnly | QIODevice::Truncate));
        spoilt.write("not a picture");
    }
    stopAt(items[0], 45);

    viewChapter().createItemChapter(ViewChapter::atCurrentTime);

    // 45 stays once in the set and is selected at grid index 1, though it comes first in the set,
    // so the grid's order is not the set's.
    EXPECT_EQ(chapterSet(items[0]), QStringLiteral("45:20"));
    EXPECT_FALSE(QImage(picture).isNull()) << "the picture is written again";
    EXPECT_EQ(selectedChapterId(), QStringLiteral("45"));
    EXPECT_EQ(chapterMatrix().selectedIndex(), 1);
}

TEST_F(GalleryChapterTest, SoundOnlyItemGetsChaptersWithoutPicturesAndCellsShowTheSoundPicture) {
    const std::vector<ObjectRef> items = importMovies({"sound-only.m4a"});
    playItem(items[0]);
    ASSERT_TRUE(viewChapter().canCreateChapter());
    const int seconds = viewChapter().movieDurationSec();
    ASSERT_GT(seconds, 0);
    prefs::setDefaultIntValue(1, chapterInterval);

    viewChapter().createItemChapter(ViewChapter::atInterval);

    // One chapter per whole second plus the one at 0, yet the folder holds no pictures.
    EXPECT_EQ(viewChapter().chapterList().size(), static_cast<std::size_t>(seconds + 1));
    EXPECT_TRUE(filesIn(chapterFolder(items[0])).isEmpty());
    ASSERT_TRUE(spinUntil([&] { return shown(chapterWindow()); }));
    MatrixCell* cell = chapterMatrix().cellAt(0);
    ASSERT_NE(cell, nullptr);
    // The cell's picture rectangle, shrunk by 8 pixels on each side, is averaged on the grabbed
    // grid and compared with the sound picture scaled to the same size and averaged the same way,
    // leaving the edges out of both means.
    const auto layout = cell->layout(chapterMatrix().cellFrame(0));
    ASSERT_TRUE(layout && layout->imageRect);
    const QRect imageRect = layout->imageRect->toAlignedRect().adjusted(8, 8, -8, -8);
    const QImage shown = chapterMatrix().grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage sound = QImage(QStringLiteral(":/images/image_sound.png"))
                             .scaled(layout->imageSize.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    const QColor drawn = meanColour(shown, imageRect);
    const QColor placeholder = meanColour(sound, sound.rect().adjusted(8, 8, -8, -8));
    EXPECT_TRUE(near(drawn, placeholder)) << drawn.name().toStdString() << " for " << placeholder.name().toStdString();
}

TEST_F(GalleryChapterTest, RemovingTakesThePictureAndTheLastTakesTheFolderAndAFailedDeletionStillUpdatesTheSet) {
    const std::vector<ObjectRef> items = importMovies({"hundred-seconds.mp4"});
    playItem(items[0]);
    prefs::setDefaultIntValue(30, chapterInterval);
    viewChapter().createItemChapter(ViewChapter::atInterval);
    ASSERT_EQ(chapterSet(items[0]), QStringLiteral("0:30:60:90"));
    ASSERT_TRUE(spinUntil([&] { return shown(chapterWindow()); }));

    ASSERT_TRUE(chapterMatrix().selectIndexCell(1));
    viewChapter().removeItemChapter();
    EXPECT_EQ(chapterSet(items[0]), QStringLiteral("0:60:90"));
    EXPECT_EQ(filesIn(chapterFolder(items[0])), QStringList({"0.png", "60.png", "90.png"}));
    EXPECT_EQ(listedChapterIds(), QStringList({"0", "60", "90"}));

    // A folder where the picture should be is left, and said so.
    ASSERT_TRUE(QFile::remove(chapterImage(items[0], 60)));
    // A folder at the picture's path cannot be removed as a file, so deleting the picture fails.
    ASSERT_TRUE(QDir().mkdir(chapterImage(items[0], 60)));
    ASSERT_TRUE(chapterMatrix().selectIndexCell(1));
    alerts_.script({firstButtonAnswer});
    viewChapter().removeItemChapter();
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].messageText, QStringLiteral("Failed deleting chapter image."));
    EXPECT_EQ(alerts_.shown()[0].informativeText, QStringLiteral("Please check \"%1\"").arg(chapterImage(items[0], 60)));
    // The set and the list drop 60 even though its picture path stayed.
    EXPECT_EQ(chapterSet(items[0]), QStringLiteral("0:90"));
    EXPECT_EQ(listedChapterIds(), QStringList({"0", "90"}));
    ASSERT_TRUE(spinUntil([&] { return shown(chapterWindow()); })) << "the alert closed it; the removal opens it";
    // Taken away by hand so the last removals below can delete the whole folder.
    ASSERT_TRUE(QDir().rmdir(chapterImage(items[0], 60)));

    // Each removal moves the next chapter to cell 0, so cell 0 is picked twice: first 0, then 90.
    for (const char* last : {"0", "90"}) {
        ASSERT_TRUE(chapterMatrix().selectIndexCell(0)) << last;
        viewChapter().removeItemChapter();
    }
    EXPECT_EQ(chapterSet(items[0]), QString());
    EXPECT_FALSE(QFileInfo::exists(chapterFolder(items[0]))) << "the last chapter takes the item's folder";
    EXPECT_TRUE(viewChapter().chapterList().empty());
}

TEST_F(GalleryChapterTest, WithoutAMovieEveryIntervalCountsOneAndAddingAlerts) {
    importMovies({"clip.mp4"});
    // With no movie loaded, every interval shows a count of 1.
    for (const QString& title : intervalTitles()) EXPECT_TRUE(title.endsWith(QStringLiteral(" / 1"))) << title.toStdString();
    EXPECT_EQ(intervalTitles().size(), 6);
    for (const int tag : {ViewChapter::atCurrentTime, ViewChapter::atInterval}) {
        alerts_.script({firstButtonAnswer});
        viewChapter().createItemChapter(tag);
        ASSERT_EQ(alerts_.shown().size(), 1u) << tag;
        EXPECT_EQ(alerts_.shown()[0].messageText, QStringLiteral("Can not create chapter.")) << tag;
        EXPECT_EQ(alerts_.shown()[0].informativeText, QStringLiteral("Current movie is not correct.")) << tag;
        // A fresh presenter, so the next tag's alert is the only one shown.
        alerts_ = ScriptedAlertPresenter();
    }
    EXPECT_FALSE(chapterWindow().isVisible());
}

struct PlayChapterCase {
    const char* name;
    bool autoClose;
};

// Runs the same chapter play with the window's auto-close on and off.
class PlayingAChapter : public GalleryChapterTest, public ::testing::WithParamInterface<PlayChapterCase> {};

TEST_P(PlayingAChapter, SeeksToTheChapterAndPlays) {
    const PlayChapterCase& c = GetParam();
    prefs::setDefaultBoolValue(c.autoClose, chapterAutoClose);
    const std::vector<ObjectRef> items = importMovies({"hundred-seconds.mp4"});
    playItem(items[0]);
    prefs::setDefaultIntValue(30, chapterInterval);
    viewChapter().createItemChapter(ViewChapter::atInterval);
    ASSERT_TRUE(spinUntil([&] { return shown(chapterWindow()); }));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chapterWindow()));
    viewPlayer().stopMovie();
    // Cell 2 of 0, 30, 60 and 90 is the chapter at 60 seconds; the movie is stopped first so only
    // the chapter play can start it.
    ASSERT_TRUE(chapterMatrix().selectIndexCell(2));

    viewChapter().playItemChapter();

    ASSERT_TRUE(viewChapter().itemObject());
    EXPECT_EQ(viewChapter().itemObject()->timeSec, 60);
    if (c.autoClose) {
        EXPECT_TRUE(chapterWindow().isClosing());
        EXPECT_FALSE(view().isCurrentPlaying()) << "nothing plays before the fade ended";
        // Below 59, a second short of the chapter's 60, so the seek has not happened during the
        // fade.
        EXPECT_LT(currentSeconds(), 59.0);
        ASSERT_TRUE(spinUntil([&] { return closed(chapterWindow()); }));
        EXPECT_TRUE(QTest::qWaitForWindowActive(&playerWindow())) << "the player window is made key";
    } else {
        EXPECT_TRUE(view().isCurrentPlaying()) << "plays at once";
    }
    ASSERT_TRUE(spinUntil([&] { return settled() && playing(); }));
    // Between 60 and 70 s: the seek went to the chapter, and playback had up to ten seconds to run
    // on.
    EXPECT_GE(currentSeconds(), 60.0);
    EXPECT_LT(currentSeconds(), 70.0);
    if (!c.autoClose) {
        EXPECT_TRUE(shown(chapterWindow())) << "the window stays";
    }
    // With auto-close, the play flag is cleared once the window has closed.
    EXPECT_FALSE(viewChapter().isPlay() && c.autoClose);
}

INSTANTIATE_TEST_SUITE_P(AutoClose, PlayingAChapter,
                         ::testing::Values(PlayChapterCase{"on", true}, PlayChapterCase{"off", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program's own command first: it alerts for a missing file and leaves an existing one to
// the file manager, which a test does not start.
TEST_F(GalleryChapterTest, RevealAlertsForAMissingPictureAndHandsAnExistingOnesPathOn) {
    const std::vector<ObjectRef> items = importMovies({"hundred-seconds.mp4"});
    stopAt(items[0], 10);
    viewChapter().createItemChapter(ViewChapter::atCurrentTime);
    ASSERT_TRUE(viewChapter().canShowImage());
    // With its file gone, canShowImage turns off, and the command alerts instead of handing on a
    // path.
    ASSERT_TRUE(QFile::remove(chapterImage(items[0], 10)));
    EXPECT_FALSE(viewChapter().canShowImage());
    alerts_.script({firstButtonAnswer});

    viewChapter().showImageInFinder();

    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].messageText, QStringLiteral("File is not found."));

    // Adding at the same second writes the picture again.
    viewChapter().createItemChapter(ViewChapter::atCurrentTime);
    ASSERT_TRUE(viewChapter().canShowImage());
    QStringList revealed;
    // The hook gets the path in place of a file manager being started.
    viewChapter().setRevealFile([&](const void*, const QString& path) { revealed.append(path); });
    viewChapter().showImageInFinder();
    EXPECT_EQ(revealed, QStringList{chapterImage(items[0], 10)});
}

TEST_F(GalleryChapterTest, NewItemLoadedWhileTheChapterWindowShowsRebuildsTheList) {
    const std::vector<ObjectRef> items = importMovies({"hundred-seconds.mp4", "colour-steps.mp4"});
    stopAt(items[0], 30);
    viewChapter().createItemChapter(ViewChapter::atCurrentTime);
    ASSERT_TRUE(spinUntil([&] { return shown(chapterWindow()); }));
    ASSERT_EQ(listedChapterIds(), QStringList{"30"});
    ASSERT_EQ(items[1]->stringValue(u"title").isEmpty(), false);

    playItem(items[1]);

    // Loading another item while the window shows empties the list and the grid, and the chapter
    // view takes the new item.
    EXPECT_TRUE(viewChapter().chapterList().empty());
    EXPECT_EQ(chapterMatrix().numberOfPositions(), 0);
    EXPECT_EQ(viewChapter().params(), items[1]);
    stopAt(items[1], 2);
    viewChapter().createItemChapter(ViewChapter::atCurrentTime);
    EXPECT_EQ(listedChapterIds(), QStringList{"2"});
    playItem(items[0]);
    // Each item keeps its own chapters; going back lists 30 again and selects it.
    EXPECT_EQ(listedChapterIds(), QStringList{"30"});
    EXPECT_EQ(selectedChapterId(), QStringLiteral("30"));
}

// The gear's menu offers the chapter's picture to the file manager in the words the library's
// Item menu uses for the same thing.
TEST_F(GalleryChapterTest, TheGearRevealsThePictureInTheLibrarysWords) {
    const QList<QAction*> gear = player().chapterGearMenu()->actions();
    const auto reveal = std::find_if(gear.begin(), gear.end(), [](const QAction* action) {
        return action->objectName() == QStringLiteral("showChapterImageInFinder");
    });
    ASSERT_NE(reveal, gear.end());
    // Compared as std::string so a failure prints both titles.
    EXPECT_EQ((*reveal)->text().toStdString(), mainInterface().showInFileManagerAction()->text().toStdString());
}

// Light pixels of a white glyph on a dark ground: some, but far fewer than the dark ones. The
// ground may be the window's own or the darker or lighter grey panel of a button under the
// pointer (pressed or not); a light square that hides the glyph is none of them.
bool showsAWhiteGlyphOnDark(const QImage& image) {
    // Lightness above 180 counts as light and below 128 as dark, middle greys as neither; a glyph
    // needs more than 4 light pixels and more than twice as many dark ones, which a light square
    // over the button fails.
    int light = 0, dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.lightness() > 180) ++light;
            else if (colour.lightness() < 128) ++dark;
        }
    return light > 4 && dark > 2 * light;
}

// Once its menu is closed, the gear under the pointer is drawn as before: its white glyph on
// the dark window, not a light square that hides it.
TEST_F(GalleryChapterTest, TheGearIsDrawnAgainAfterItsMenuIsUsed) {
    playItem(importMovies({"hundred-seconds.mp4"}).front());
    openChapters();
    auto& gear = *chapterWindow().findChild<QToolButton*>(QStringLiteral("btnGear"));
    ASSERT_TRUE(gear.isEnabled());
    // The gear's area in screen coordinates, because the check reads the screen back instead of
    // the widget.
    const QRect area(gear.mapToGlobal(QPoint(0, 0)), gear.size());
    EXPECT_TRUE(showsAWhiteGlyphOnDark(grabScreenAreaUntil(area, showsAWhiteGlyphOnDark))) << "before its menu";
    // The pointer is put on the gear so that it is drawn hovered, the state it is in when its menu
    // opens.
    QCursor::setPos(area.center());
    ASSERT_TRUE(spinUntil([&] { return gear.underMouse(); }));

    QTimer escape;  // a user's Escape once the menu shows
    // The click below does not return while the menu is open, so this timer, polling every 10 ms,
    // presses Escape from inside; it stops itself after that, so an inactive timer afterwards
    // means the menu did show.
    escape.setInterval(10);
    QObject::connect(&escape, &QTimer::timeout, [&escape] {
        QWidget* menu = QApplication::activePopupWidget();
        if (!menu || !menu->isVisible()) return;
        escape.stop();
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    escape.start();
    QTest::mouseClick(&gear, Qt::LeftButton);
    ASSERT_FALSE(escape.isActive()) << "the menu showed";
    // The pointer comes back to the gear once the X server says so, after the menu has gone.
    EXPECT_TRUE(spinUntil([&] { return gear.underMouse(); }));
    // The gear's repaint after the menu is owed by this thread: the screen is read while it runs.
    QImage after;
    EXPECT_TRUE(spinUntil([&] { return showsAWhiteGlyphOnDark(after = grabScreenArea(area)); })) << "after its menu";
    // The picture after the menu is saved only when CINEBROOK_SCREENSHOT_DIR is set and not empty.
    if (const QByteArray folder = qgetenv("CINEBROOK_SCREENSHOT_DIR"); !folder.isEmpty())
        after.save(QString::fromLocal8Bit(folder) + QStringLiteral("/chapter-gear.png"));
}

// What a user sees: both windows read back from the X server over the player window, their
// pictures on screen. The screens are kept where CINEBROOK_SCREENSHOT_DIR names a folder.
TEST_F(GalleryChapterTest, BothWindowsShowTheirPicturesOnScreenOverThePlayer) {
    const std::vector<ObjectRef> items = importMovies({"colour-steps.mp4", "hundred-seconds.mp4", "clip.mp4", "clip.mkv"});
    // The colour-steps item is found by its file path instead of by its index in items.
    const ObjectRef steps = *std::find_if(items.begin(), items.end(), [](const ObjectRef& item) {
        return item->stringValue(u"filePath").endsWith(QStringLiteral("colour-steps.mp4"));
    });
    playItem(steps);
    prefs::setDefaultIntValue(1, chapterInterval);
    viewChapter().createItemChapter(ViewChapter::atInterval);
    ASSERT_TRUE(spinUntil([&] { return shown(chapterWindow()); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chapterWindow()));
    const auto screen = [&](const char* name) {
        QApplication::processEvents();
        // grabWindow(0) reads the whole screen, so the windows are seen as they are drawn over the
        // player.
        const QImage image = chapterWindow().screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        if (const QByteArray folder = qgetenv("CINEBROOK_SCREENSHOT_DIR"); !folder.isEmpty())
            image.save(QString::fromLocal8Bit(folder) + u'/' + QString::fromLatin1(name));
        return image;
    };
    // Counts the pixels of area that lie inside the image and within near()'s tolerance of colour.
    const auto countNear = [](const QImage& image, const QRect& area, const QColor& colour) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.rect().contains(x, y) && near(image.pixelColor(x, y), colour)) ++count;
        return count;
    };

    QImage chapters;
    // The screen is read again until the chapter pictures are painted: blue, the colour of second
    // 2, is waited for, then red and green are checked.
    ASSERT_TRUE(spinUntil([&] {
        chapters = screen("chapter-window.png");
        return countNear(chapters, chapterWindow().frameGeometry(), Qt::blue) > 100;
    })) << "the chapter pictures are on screen";
    for (const QColor& colour : {QColor(Qt::red), QColor(0, 255, 0), QColor(Qt::blue)})
        EXPECT_GT(countNear(chapters, chapterWindow().frameGeometry(), colour), 100) << colour.name().toStdString();

    openGallery();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&galleryWindow()));
    QImage gallery;
    EXPECT_TRUE(spinUntil([&] {
        gallery = screen("gallery-window.png");
        // White comes from the gallery's titles, and the chapter window must have closed once the
        // gallery opened.
        return countNear(gallery, galleryWindow().frameGeometry(), Qt::white) > 50 && closed(chapterWindow());
    })) << "the gallery's titles are on screen, the chapter window gone";
}

}  // namespace
}  // namespace cinebrook::testing
