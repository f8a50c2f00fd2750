/*
 * Drives the real MainInterface with the grid tab shown over 25 imported copies of a short movie.
 * It checks how ThumbsMatrix is wired to the file list's ArrayController, the page range label and
 * its menu, the page buttons and the cell-scale slider. It also covers Select All, double-click
 * playback and the two wheel-driven selection boxes. Before each test the fixture copies the movie
 * to numbered files in a scratch folder, imports them, switches the main tab to index 1 and shows
 * the window. Played items are caught through the player hand-off, and nothing is played.
 */
#include "BoxSelectArraylist.h"
#include "BoxSelectMatrixItem.h"
#include "CatalogueTestSupport.h"
#include "MainInterface.h"
#include "ScratchFolder.h"
#include "ScriptedAlertPresenter.h"
#include "TestMovies.h"
#include "ThumbsScrollView.h"
#include "UserDefaultsExtension.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace cinebrook::testing {
namespace {

namespace prefs = userDefaultsExtension_;
using platform::objectstore::ObjectRef;

// The library window as the program makes it, showing its grid over 25 imported items in
// pages of 10.
class ThumbsMatrixWiringTest : public FreshUserTest {
protected:
    void SetUp() override {
        FreshUserTest::SetUp();
        // Set before the interface is built; with this value the tests below expect pages of 10
        // items.
        prefs::setDefaultIntValue(1, ThumbsMatrix::maxResultsTypeKey);
        interface_ = std::make_unique<MainInterface>(alerts_);
        interface_->viewMain().setPlayerHandOff(
            [this](const ObjectRef& record, bool, bool, bool) { played_.push_back(record); });
        const QString movie = QString::fromStdString(testMovie("half-second.mp4").string());
        QStringList paths;
        for (int number = 1; number <= 25; ++number) {
            // Zero-padded names, item-01 to item-25. The copy must succeed, or the import count
            // check is meaningless.
            paths.append(QString::fromStdString(scratch_.path().string()) + QStringLiteral("/item-%1.mp4").arg(number, 2, 10, QLatin1Char('0')));
            ASSERT_TRUE(QFile::copy(movie, paths.back()));
        }
        interface_->viewMain().importItemWithFilePaths(paths);
        ASSERT_EQ(filelist().arrangedObjects().size(), 25u);
        interface_->viewMain().changeTabViewMainIndex(1);
        window().resize(1000, 700);
        window().show();
        // Lets the show and the resize take effect before any test reads geometry or visibility.
        QApplication::processEvents();
    }
    void TearDown() override { interface_.reset(); }

    MainWindow& window() { return interface_->mainWindow(); }
    ThumbsMatrix& grid() { return interface_->thumbsMatrix(); }
    ArrayController& filelist() { return interface_->filelistArrayController(); }
    // Searches the visible positions for the cell showing that item and returns its frame centre
    // in grid coordinates. It records a failure and returns a null point when the item is off the
    // page.
    QPoint cellCentre(int itemIndex) {
        for (int position = 0; position < grid().numberOfPositions(); ++position)
            if (grid().cellAt(position)->itemIndex() == itemIndex) return grid().cellFrame(position).center().toPoint();
        ADD_FAILURE() << "item " << itemIndex << " is not shown";
        return {};
    }

    platform::testpeers::ScratchFolder scratch_;
    ScriptedAlertPresenter alerts_;
    std::unique_ptr<MainInterface> interface_;
    std::vector<ObjectRef> played_;
};

TEST_F(ThumbsMatrixWiringTest, TheGridShowsThePageOfTheItemSelectedInTheTable) {
    EXPECT_EQ(window().tabViewMainResult()->currentIndex(), 1);
    EXPECT_TRUE(grid().isVisible());
    QTableView& table = interface_->filelistTableView();
    // Row 11 lies on the second page (indices 10 to 19), so the grid starts at 10 and shows item
    // 11 in cell 1. The range numbers items from 1: "11 - 20 of 25".
    table.selectRow(11);
    EXPECT_EQ(grid().startIndex(), 10);
    EXPECT_EQ(grid().endIndex(), 19);
    EXPECT_TRUE(grid().cellAt(1)->isSelected());
    EXPECT_EQ(window().txtPageResult()->text(), QStringLiteral("11 - 20 of 25"));
    EXPECT_TRUE(window().btnPagePrev()->isEnabled());
    EXPECT_TRUE(window().btnPageNext()->isEnabled());

    // Next moves to the last page, 20 to 24, and selects its first item. Having no further page,
    // it disables itself.
    QTest::mouseClick(window().btnPageNext(), Qt::LeftButton);
    EXPECT_EQ(filelist().selectionIndexes(), std::vector<int>{20});
    EXPECT_EQ(window().txtPageResult()->text(), QStringLiteral("21 - 25 of 25"));
    EXPECT_FALSE(window().btnPageNext()->isEnabled());
    QTest::mouseClick(window().btnPagePrev(), Qt::LeftButton);
    // Prev selects the first item of the page before, index 10.
    EXPECT_EQ(filelist().selectionIndexes(), std::vector<int>{10});

    interface_->viewMain().changeTabViewMainIndex(0);
    EXPECT_FALSE(window().btnPagePrev()->isEnabled()) << "the table shows: no page moves";
}

// The range numbers the shown items from 1; with none shown there is no first or last.
TEST_F(ThumbsMatrixWiringTest, TheRangeOfAnEmptyPlaylistReadsZeroOfZero) {
    // Reads the range label each time it is called, so it sees later changes.
    const auto range = [this] { return window().txtPageResult()->text().toStdString(); };
    // The new playlist becomes the shown list and is empty, so there is no first or last number.
    interface_->olvPlaylist().addPlaylist();
    ASSERT_TRUE(filelist().arrangedObjects().empty()) << "the new playlist is shown";
    EXPECT_EQ(range(), "0 - 0 of 0");

    const ObjectRef playlist = interface_->olvPlaylist().selectedNode();
    interface_->fileItemManager().addRelationToPlaylist(
        playlist, {interface_->tbArrayController().getAllObjects(QStringLiteral("filelist")).front()});
    // The range is checked only after pending changes are processed, once the playlist shows its
    // one item.
    interface_->appDelegate().managedObjectContext()->processPendingChanges();
    EXPECT_EQ(range(), "1 - 1 of 1");

    // Deselecting the playlist shows the whole library again, from its first page.
    interface_->olvPlaylist().selectRowOff();
    EXPECT_EQ(range(), "1 - 10 of 25");
}

TEST_F(ThumbsMatrixWiringTest, ThePageMenuOpensFromTheRangeAndJumps) {
    auto* menu = qobject_cast<MenuSelectPageIndex*>(window().txtPageResult()->menu());
    ASSERT_EQ(menu, &interface_->pageMenu());
    // The menu fills its entries when about to show. 25 items in pages of 10 make 3 entries; the
    // third jumps to start 20 and selects item 20.
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 3);
    menu->actions().at(2)->trigger();
    EXPECT_EQ(grid().startIndex(), 20);
    EXPECT_EQ(filelist().selectionIndexes(), std::vector<int>{20});
}

TEST_F(ThumbsMatrixWiringTest, TheSliderStoresTheScaleThenTheGridTakesTheNewSize) {
    QSlider* slider = window().matrixCellScaleSlider();
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(grid().cellSize().height(), 125);
    // Raising the slider from 50 to 80 stores 8.0 under the cell-scale key and grows the cell
    // height from 125 to 164.
    slider->setValue(80);
    EXPECT_FLOAT_EQ(prefs::defaultFloatValue(ThumbsMatrix::cellScaleKey), 8.0f);
    EXPECT_EQ(grid().cellSize().height(), 164);
    // At the new size the grid still uses its full column count.
    EXPECT_EQ(grid().numberOfColumns(), grid().maxCols());
}

TEST_F(ThumbsMatrixWiringTest, SelectAllSelectsTheGridsPageOrTheWholeTable) {
    filelist().setSelectionIndexes({11});
    grid().setFocus();
    // Select All acts on whichever widget has focus, so the test waits until the grid really has
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &grid(); }));
    window().selectAllAction()->trigger();
    // With the grid focused, only the current page is selected: items 10 to 19, 10 in all.
    EXPECT_EQ(filelist().selectionIndexes().size(), 10u);
    EXPECT_EQ(filelist().selectionIndexes().front(), 10);

    interface_->viewMain().changeTabViewMainIndex(0);
    interface_->filelistTableView().setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &interface_->filelistTableView(); }));
    window().selectAllAction()->trigger();
    // With the table focused, every one of the 25 items is selected.
    EXPECT_EQ(filelist().selectionIndexes().size(), 25u);
}

TEST_F(ThumbsMatrixWiringTest, ADoubleClickPlaysAndTheWheelBoxesMoveTheSelection) {
    filelist().setSelectionIndexes({0});
    // The single click selects item 3 before the double click plays it.
    QTest::mouseClick(&grid(), Qt::LeftButton, {}, cellCentre(3));
    QTest::mouseDClick(&grid(), Qt::LeftButton, {}, cellCentre(3));
    ASSERT_EQ(played_.size(), 1u);
    EXPECT_EQ(played_.front(), filelist().arrangedObjects()[3]);

    // Wheel deltas are in eighths of a degree, so 120 is one standard notch. The position lies
    // inside the box.
    const auto turn = [](QWidget* box, int eighths) {
        QWheelEvent event(QPointF(2, 2), QPointF(2, 2), QPoint(), QPoint(0, eighths), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &event);
    };
    // Turning the matrix-item box down moves the selection from 3 to 4; turning the array-list box
    // up moves it back to 3.
    turn(window().boxSelectMatrixItem(), -120);
    EXPECT_EQ(filelist().selectionIndexes(), std::vector<int>{4});
    turn(window().boxSelectArraylist(), 120);
    EXPECT_EQ(filelist().selectionIndexes(), std::vector<int>{3});
}

}  // namespace
}  // namespace cinebrook::testing
