/*
 * Drives the gallery grid and the chapter grid as their floating windows hold them, each inside a
 * scroll view whose content area is set to a chosen size. The gallery is paged, ten items to a
 * page over 25 imported copies, with a page label and play, previous and next buttons; the chapter
 * grid scrolls through a chapter list the test builds itself, with play, add, remove and gear
 * buttons. Each grid is fed by callbacks that the tests count or answer, and the window around it
 * records what the grid had selected when a mouse press reached it.
 */
#include "LibraryGridTestSupport.h"

#include "ChapterMatrix.h"
#include "GalleryMatrix.h"
#include "MenuSelectPageIndex.h"
#include "NotificationCenter.h"
#include "RecordKeys.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ostream>

namespace cinebrook::testing {
namespace {

using platform::objectstore::ObjectRef;

// A floating window as the gallery and chapter windows are: it moves itself on presses that
// reach it, here only noting them with what the grid had selected by then.
class StandInWindow : public QWidget {
public:
    // Set by GridWindow to read the grid's selection at the moment a press arrives.
    std::function<int()> selectedIndexOfGrid;
    // One selected index per press that reached the window, in arrival order.
    std::vector<int> selectedAtPress;

protected:
    // Accepting ends the press here; the recorded index shows whether the grid had already changed
    // its selection before the press was passed on to the window.
    void mousePressEvent(QMouseEvent* event) override {
        selectedAtPress.push_back(selectedIndexOfGrid());
        event->accept();
    }
};

// The window's grid in a scroll view of the given content size.
template <typename Grid>
struct GridWindow {
    // Arguments are taken by lvalue reference and passed to the grid's constructor, so a grid can
    // be given the test's own controller. The grid is made with new; once it is set into the
    // scroll area, the scroll area owns it.
    template <typename... Arguments>
    explicit GridWindow(QSize content, Arguments&... arguments) : grid(new Grid(arguments...)) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&scroll);
        scroll.setParent(&window);
        scroll.setWidget(grid);
        scroll.setFrameShape(QFrame::NoFrame);
        // Captures this, so a GridWindow must stay where it was built; the tests hold it through
        // unique_ptr.
        window.selectedIndexOfGrid = [this] { return grid->selectedIndex(); };
        window.show();
        // Sized after show, when the scroll area's frame and bars have their real sizes.
        resizeContent(content);
    }
    // The window is grown by the scroll area's frame and bars so that the viewport itself becomes
    // the wanted content size; with zero layout margins the window and the scroll area are the
    // same size. Events are processed so the layout has run before the check.
    void resizeContent(QSize content) {
        const QSize border = scroll.size() - scroll.viewport()->size();
        window.resize(content + border);
        QApplication::processEvents();
        EXPECT_EQ(scroll.viewport()->size(), content);
    }
    // Looks the item up among the cell positions instead of computing its place, so it works on
    // any page; a missing item fails the test and gives (0, 0).
    QPoint centreOf(int itemIndex) const {
        for (int position = 0; position < grid->numberOfPositions(); ++position)
            if (grid->cellAt(position)->itemIndex() == itemIndex) return grid->cellFrame(position).center().toPoint();
        ADD_FAILURE() << "item " << itemIndex << " is not shown";
        return {};
    }

    StandInWindow window;
    // Declared after the window, so it is destroyed first and leaves the window's children before
    // the window could delete it.
    QScrollArea scroll;
    Grid* grid;
};

// The gallery's controller as the gallery grid sees it: play requests counted.
class GalleryMatrixTest : public LibraryGridTest {
protected:
    // 25 copies make three pages of ten. The gallery takes the filelist controller, its only
    // callback counts play requests in played_, and its controls are the shared page label and
    // buttons plus its own play button.
    void SetUp() override {
        LibraryGridTest::SetUp();
        importCopies(25);
        gallery_ = std::make_unique<GridWindow<GalleryMatrix>>(QSize(720, 410), filelist_);
        gallery().setCallbacks({[this] { ++played_; }});
        gallery().setControls(&pageLabel_, &playButton_, &previousButton_, &nextButton_);
    }
    // The gallery goes before the base tear-down drops the controller's context.
    void TearDown() override {
        gallery_.reset();
        LibraryGridTest::TearDown();
    }
    GalleryMatrix& gallery() { return *gallery_->grid; }

    std::unique_ptr<GridWindow<GalleryMatrix>> gallery_;
    QPushButton playButton_;
    int played_ = 0;
};

// With item 12 selected the page is the one starting at 10, labelled one-based as 11 to 20. The
// expected cell sizes fit (width − 20) / 5 by (height − 10) / 2: 700 / 5 = 140 and 400 / 2 = 200
// here, 500 / 5 = 100 and 200 / 2 = 100 after the resize.
TEST_F(GalleryMatrixTest, APageOfFiveByTwoFillsTheView) {
    select({12});
    gallery().initMatrix();
    EXPECT_EQ(gallery().cellSize(), QSizeF(140, 200));
    EXPECT_EQ(gallery().numberOfColumns(), 5);
    EXPECT_EQ(gallery().numberOfRows(), 2);
    EXPECT_EQ(gallery().size(), QSize(720, 410));
    EXPECT_EQ(gallery().selectedIndex(), 12);
    EXPECT_EQ(gallery().selectedObject(), arranged()[12]);
    EXPECT_EQ(gallery().startIndex(), 10);
    EXPECT_EQ(pageLabel_.text(), QStringLiteral("11 - 20 of 25"));
    EXPECT_TRUE(playButton_.isEnabled());
    EXPECT_TRUE(previousButton_.isEnabled());
    EXPECT_TRUE(nextButton_.isEnabled());
    EXPECT_FALSE(gallery_->scroll.verticalScrollBar()->isVisible());

    // Counts builds only from here on, so the resize alone is measured.
    QSignalSpy built(&gallery(), &GalleryMatrix::matrixBuilt);
    gallery_->resizeContent(QSize(520, 210));
    EXPECT_EQ(gallery().cellSize(), QSizeF(100, 100));
    EXPECT_EQ(built.count(), 0) << "a resize builds nothing";
}

// A filter that no title matches leaves the controller with no arranged items.
TEST_F(GalleryMatrixTest, AnEmptyListShowsNoItemAndNoRange) {
    filelist_.setFilterPredicate(platform::objectstore::Predicate::equal(recordKeys::title, QStringLiteral("no such title")));
    gallery().initMatrix();
    EXPECT_EQ(gallery().numberOfPositions(), 0);
    EXPECT_EQ(pageLabel_.text().toStdString(), "0 - 0 of 0");
    EXPECT_FALSE(playButton_.isEnabled());
    EXPECT_FALSE(nextButton_.isEnabled());
}

// Paging moves the gallery's own selection to the first item of the new page. moveMatrixPage lands
// on the last page, which starts at 20 and holds the 5 items left of 25, so next is disabled.
TEST_F(GalleryMatrixTest, WithoutASelectionTheFirstPageShowsItsFirstItem) {
    gallery().initMatrix();
    EXPECT_EQ(gallery().selectedIndex(), 0);
    EXPECT_EQ(gallery().selectedObject(), arranged()[0]);
    EXPECT_FALSE(previousButton_.isEnabled());
    gallery().changeMatrixPage(1);
    EXPECT_EQ(gallery().selectedIndex(), 10);
    EXPECT_EQ(gallery().startIndex(), 10);
    gallery().moveMatrixPage(3);
    EXPECT_EQ(gallery().startIndex(), 20);
    EXPECT_EQ(gallery().numberOfPositions(), 5);
    EXPECT_FALSE(nextButton_.isEnabled());
    EXPECT_TRUE(selection().empty()) << "the shared selection is not touched";
}

// One arrow press: a name for the output, the starting index, the key, and the index and page
// start expected afterwards.
struct GalleryMoveCase {
    const char* what;
    int from;
    Qt::Key key;
    int to;
    int pageStart;
};

// gtest calls this to print a case, so a failure shows the case's name.
void PrintTo(const GalleryMoveCase& c, std::ostream* out) { *out << c.what; }

class GalleryMatrixMoveTest : public GalleryMatrixTest, public ::testing::WithParamInterface<GalleryMoveCase> {};

// The shared selection is cleared after building, so the last check shows that arrow moves change
// only the gallery's own selection.
TEST_P(GalleryMatrixMoveTest, ArrowsMoveByFiveAndOneAcrossPages) {
    const GalleryMoveCase& c = GetParam();
    select({c.from});
    gallery().initMatrix();
    select({});
    QTest::keyClick(&gallery(), c.key, Qt::ShiftModifier);  // Shift changes nothing
    EXPECT_EQ(gallery().selectedIndex(), c.to);
    EXPECT_EQ(gallery().startIndex(), c.pageStart);
    EXPECT_EQ(gallery().selectedObject(), arranged()[static_cast<std::size_t>(c.to)]);
    EXPECT_TRUE(selection().empty());
}

// Up and down move by the five columns and left and right by one; a move past the page's edge
// turns the page, as 12 up to 7 goes to the page at 0, while a move past the first row or the last
// item leaves the selection where it was.
INSTANTIATE_TEST_SUITE_P(Moves, GalleryMatrixMoveTest,
                         ::testing::Values(GalleryMoveCase{"right", 12, Qt::Key_Right, 13, 10},
                                           GalleryMoveCase{"left", 12, Qt::Key_Left, 11, 10},
                                           GalleryMoveCase{"down", 12, Qt::Key_Down, 17, 10},
                                           GalleryMoveCase{"up turns the page", 12, Qt::Key_Up, 7, 0},
                                           GalleryMoveCase{"down turns the page", 17, Qt::Key_Down, 22, 20},
                                           GalleryMoveCase{"right turns the page", 19, Qt::Key_Right, 20, 20},
                                           GalleryMoveCase{"nothing after the last", 24, Qt::Key_Right, 24, 20},
                                           GalleryMoveCase{"nothing above the first row", 2, Qt::Key_Up, 2, 0}));

// A single click selects without playing; only Return and the double click count.
TEST_F(GalleryMatrixTest, ReturnAndADoubleClickCallBackToPlayOnce) {
    gallery().initMatrix();
    QTest::keyClick(&gallery(), Qt::Key_Return);
    EXPECT_EQ(played_, 1);
    QTest::mouseClick(&gallery(), Qt::LeftButton, {}, gallery_->centreOf(3));
    EXPECT_EQ(played_, 1);
    QTest::mouseDClick(&gallery(), Qt::LeftButton, {}, gallery_->centreOf(3));
    EXPECT_EQ(played_, 2);
    EXPECT_EQ(gallery().selectedIndex(), 3);
}

// The window records each press once, with the pressed cell already selected; a second press on
// the same cell records it again.
TEST_F(GalleryMatrixTest, APressSelectsThenMovesTheWindow) {
    gallery().initMatrix();
    QTest::mousePress(&gallery(), Qt::LeftButton, {}, gallery_->centreOf(6));
    QTest::mouseRelease(&gallery(), Qt::LeftButton, {}, gallery_->centreOf(6));
    EXPECT_EQ(gallery_->window.selectedAtPress, std::vector<int>{6}) << "selected before the window had the press";
    QTest::mousePress(&gallery(), Qt::LeftButton, {}, gallery_->centreOf(6));
    QTest::mouseRelease(&gallery(), Qt::LeftButton, {}, gallery_->centreOf(6));
    // The extra parentheses keep the initializer's comma out of the macro's argument list.
    EXPECT_EQ(gallery_->window.selectedAtPress, (std::vector<int>{6, 6}));
}

// Clearing also shrinks the grid to 0 x 0 and forgets the selected object.
TEST_F(GalleryMatrixTest, EmptyingLeavesNoCellsAndNoSelectedItem) {
    gallery().initMatrix();
    gallery().clearMatrix();
    EXPECT_EQ(gallery().numberOfPositions(), 0);
    EXPECT_EQ(gallery().selectedObject(), nullptr);
    EXPECT_EQ(gallery().size(), QSize(0, 0));
}

// Emitting aboutToShow fills the menu without showing it: 25 items at ten a page give three pages,
// and the third action jumps to the page at 20 and selects its first item.
TEST_F(GalleryMatrixTest, ThePageMenuJumpsTheGallery) {
    gallery().initMatrix();
    MenuSelectPageIndex menu(&gallery());
    emit menu.aboutToShow();
    QStringList titles;
    for (QAction* item : menu.actions()) titles.append(item->text());
    EXPECT_EQ(titles, (QStringList{"Page 1", "Page 2", "Page 3"}));
    menu.actions().at(2)->trigger();
    EXPECT_EQ(gallery().startIndex(), 20);
    EXPECT_EQ(gallery().selectedIndex(), 20);
}

// The chapter window's controller as the chapter grid sees it.
class ChapterMatrixTest : public LibraryGridTest {
protected:
    // One item with ten chapters; the callbacks return list_, return canCreate_ and count play
    // requests, so tests change those members and rebuild.
    void SetUp() override {
        LibraryGridTest::SetUp();
        importCopies(1, "clip.mp4");
        setChapterCount(10);
        chapters_ = std::make_unique<GridWindow<ChapterMatrix>>(QSize(415, 300));
        chapter().setCallbacks({[this] { return list_; }, [this] { return canCreate_; }, [this] { ++played_; }});
        chapter().setControls(&playButton_, &addButton_, &removeButton_, &gearButton_);
    }
    void TearDown() override {
        chapters_.reset();
        LibraryGridTest::TearDown();
    }
    ChapterMatrix& chapter() { return *chapters_->grid; }
    // Rebuilds list_ for the first arranged item: entry n is at n × 10 seconds, its id is that
    // time and its title shows it as two digits, so entry 5 gives "0:50".
    void setChapterCount(int count) {
        list_.clear();
        for (int index = 0; index < count; ++index) {
            ChapterListEntry entry;
            entry.index = index;
            entry.uniqueId = arranged().front()->stringValue(recordKeys::uniqueId);
            entry.timeSec = index * 10;
            entry.chapterId = QString::number(entry.timeSec);
            entry.title = QStringLiteral("0:%1").arg(entry.timeSec, 2, 10, QLatin1Char('0'));
            entry.playTime = 2;
            entry.hasImage = true;
            list_.push_back(entry);
        }
    }
    // Counts the enabled cells, which the tests take as the chapters shown; each bool adds 0 or 1.
    int enabledCells() {
        int enabled = 0;
        for (int position = 0; position < chapter().numberOfPositions(); ++position) enabled += chapter().cellAt(position)->isEnabled();
        return enabled;
    }

    std::unique_ptr<GridWindow<ChapterMatrix>> chapters_;
    std::vector<ChapterListEntry> list_;
    bool canCreate_ = true;
    int played_ = 0;
    QPushButton playButton_, addButton_, removeButton_, gearButton_;
};

// 415 points hold four 100-point columns; three rows at a pitch of 110, less the last gap, are 320
// high, more than the 300-point view, so the bar shows. With nothing chosen, the first chapter is
// selected.
TEST_F(ChapterMatrixTest, EveryChapterInFourSquareColumns) {
    chapter().changeMatrix();
    EXPECT_EQ(chapter().cellSize(), QSizeF(100, 100));
    EXPECT_EQ(chapter().numberOfColumns(), 4);
    EXPECT_EQ(chapter().numberOfRows(), 3);
    EXPECT_EQ(enabledCells(), 10);
    EXPECT_EQ(chapter().size(), QSize(415, 320));
    EXPECT_TRUE(chapters_->scroll.verticalScrollBar()->isVisible()) << "kept shown";
    EXPECT_EQ(chapter().selectedIndex(), 0);
    EXPECT_EQ(chapter().selectedObject(), list_[0]);
    EXPECT_TRUE(chapter().cellAt(0)->isSelected());
}

// Chapters in the list, the index asked for, and the index expected, −1 for no selection.
struct ClampCase {
    int chapters;
    int wanted;
    int selected;
};

void PrintTo(const ClampCase& c, std::ostream* out) { *out << c.chapters << " chapters, index " << c.wanted; }

class ChapterMatrixClampTest : public ChapterMatrixTest, public ::testing::WithParamInterface<ClampCase> {};

// Out-of-range indexes are pulled to the nearest chapter, 99 to 9 and −3 to 0; with no chapters
// there is no selection, and play and remove follow whether one exists.
TEST_P(ChapterMatrixClampTest, TheSelectedIndexIsClampedToTheChapters) {
    const ClampCase& c = GetParam();
    setChapterCount(c.chapters);
    chapter().setSelectedIndex(c.wanted);
    chapter().changeMatrix();
    EXPECT_EQ(chapter().selectedIndex(), c.selected);
    const bool hasSelection = c.selected >= 0;
    EXPECT_EQ(chapter().selectedObject().has_value(), hasSelection);
    if (hasSelection) {
        EXPECT_EQ(chapter().selectedObject()->index, c.selected);
    }
    EXPECT_EQ(playButton_.isEnabled(), hasSelection);
    EXPECT_EQ(removeButton_.isEnabled(), hasSelection);
}

INSTANTIATE_TEST_SUITE_P(Indexes, ChapterMatrixClampTest,
                         ::testing::Values(ClampCase{10, 99, 9}, ClampCase{10, -3, 0}, ClampCase{10, 4, 4}, ClampCase{0, 2, -1}));

// The notification's sender is the address of a local int, unrelated to the grid, and still causes
// exactly one rebuild; 13 chapters in four columns need 4 rows.
TEST_F(ChapterMatrixTest, AChapterChangeFromAnySenderBuildsTheGridAgain) {
    chapter().changeMatrix();
    setChapterCount(13);
    QSignalSpy built(&chapter(), &ChapterMatrix::matrixBuilt);
    const int sender = 0;
    platform::NotificationCenter::defaultCenter().post("itemChapterDidChanged", &sender);
    EXPECT_EQ(built.count(), 1);
    EXPECT_EQ(enabledCells(), 13);
    EXPECT_EQ(chapter().numberOfRows(), 4);
}

// Add and gear follow the canCreate callback on each build, while play stays enabled because a
// chapter is selected.
TEST_F(ChapterMatrixTest, AddAndGearFollowWhetherChaptersCanBeMade) {
    canCreate_ = false;
    chapter().changeMatrix();
    EXPECT_FALSE(addButton_.isEnabled());
    EXPECT_FALSE(gearButton_.isEnabled());
    EXPECT_TRUE(playButton_.isEnabled());
    canCreate_ = true;
    chapter().changeMatrix();
    EXPECT_TRUE(addButton_.isEnabled());
    EXPECT_TRUE(gearButton_.isEnabled());
}

// Down and up move by the four columns, right by one, and up from the first row does nothing.
TEST_F(ChapterMatrixTest, MovesByFourAndOneScrollTheChapterIntoView) {
    setChapterCount(40);  // 10 rows of 110 in a view of 300
    chapter().changeMatrix();
    QTest::keyClick(&chapter(), Qt::Key_Down);
    EXPECT_EQ(chapter().selectedIndex(), 4);
    QTest::keyClick(&chapter(), Qt::Key_Right);
    EXPECT_EQ(chapter().selectedIndex(), 5);
    QTest::keyClick(&chapter(), Qt::Key_Up);
    EXPECT_EQ(chapter().selectedIndex(), 1);
    QTest::keyClick(&chapter(), Qt::Key_Up);
    EXPECT_EQ(chapter().selectedIndex(), 1) << "nothing above the first row";
    QScrollBar* bar = chapters_->scroll.verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    // Rebuilding with 39 selected scrolls so the last row's bottom, 9 × 110 + 100 = 1090, meets
    // the view's bottom: 1090 − 300 = 790.
    chapter().setSelectedIndex(39);
    chapter().changeMatrix();
    EXPECT_EQ(bar->value(), 9 * 110 + 100 - 300) << "the last row just in view";
    EXPECT_TRUE(chapter().cellAt(39)->isSelected());
}

// Enter plays as Return does in the gallery. The press selects chapter 6 before the window gets it
// and enables remove; clearing leaves no positions and no selected chapter.
TEST_F(ChapterMatrixTest, ReturnAndADoubleClickCallBackAndAPressMovesTheWindowAfterSelecting) {
    chapter().changeMatrix();
    QTest::keyClick(&chapter(), Qt::Key_Enter);
    EXPECT_EQ(played_, 1);
    QTest::mousePress(&chapter(), Qt::LeftButton, {}, chapters_->centreOf(6));
    QTest::mouseRelease(&chapter(), Qt::LeftButton, {}, chapters_->centreOf(6));
    EXPECT_EQ(chapters_->window.selectedAtPress, std::vector<int>{6});
    EXPECT_TRUE(removeButton_.isEnabled());
    QTest::mouseDClick(&chapter(), Qt::LeftButton, {}, chapters_->centreOf(6));
    EXPECT_EQ(played_, 2);
    chapter().clearMatrix();
    EXPECT_EQ(chapter().numberOfPositions(), 0);
    EXPECT_FALSE(chapter().selectedObject());
}

}  // namespace
}  // namespace cinebrook::testing
