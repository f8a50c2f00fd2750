/*
 * Drives the library's paged thumbnail grid through its calls, keyboard and mouse events, drags
 * and drops. It checks which records each position shows, the selection, the page label and
 * buttons, the column layout and the rebuilds the grid signals. Fixtures import movie copies and
 * set page size and content size, then read results back through shownIndexes() and selection(),
 * where positions past a page's items show as blanks. Several tests count matrixBuilt with a
 * signal spy to tell a full rebuild from a reflow of the same cells.
 */
#include "LibraryGridTestSupport.h"

#include "ConvertExtension.h"
#include "EventLoopWait.h"
#include "FilelistPasteboard.h"
#include "MatrixCell.h"
#include "NotificationCenter.h"
#include "RecordKeys.h"
#include "TestMovies.h"
#include "ThumbsMatrixCell.h"
#include "UserDefaultsExtension.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>

namespace cinebrook::testing {
namespace {

namespace prefs = userDefaultsExtension_;
using platform::objectstore::ObjectRef;
using platform::objectstore::Predicate;

// Marks a blank position that fills out the last row.
constexpr int noItem = -1;

// Builds an inclusive range: range(10, 19) is ten indexes, and a last below first gives an empty
// list rather than a negative size.
std::vector<int> range(int first, int last) {
    std::vector<int> indexes(static_cast<std::size_t>(std::max(0, last - first + 1)));
    std::iota(indexes.begin(), indexes.end(), first);
    return indexes;
}

// Appends blank positions; in 3 columns, 10 items need 2 blanks to complete four rows.
std::vector<int> withBlanks(std::vector<int> indexes, int blanks) {
    indexes.insert(indexes.end(), static_cast<std::size_t>(blanks), noItem);
    return indexes;
}

// 25 items in pages of 10; a content width of 400 gives 3 columns of the default cell size.
class ThumbsMatrixPagesTest : public LibraryGridTest {
protected:
    void SetUp() override {
        LibraryGridTest::SetUp();
        // Page size choice 1, which these tests see as pages of 10. grid() is called before the
        // content width is set, which decides the columns.
        prefs::setDefaultIntValue(1, ThumbsMatrix::maxResultsTypeKey);
        importCopies(25);
        grid();
        setContentSize(400, 500);
    }
};

TEST_F(ThumbsMatrixPagesTest, TheSelectedItemDecidesThePageAndItsRange) {
    // Item 11 lies on the page starting at 10, so positions show 10 to 19 and two blanks. The
    // label counts from 1, giving 11 - 20.
    select({11});
    EXPECT_EQ(shownIndexes(), withBlanks(range(10, 19), 2)) << "4 rows of 3, the last with one item";
    EXPECT_EQ(pageLabel_.text(), QStringLiteral("11 - 20 of 25"));
    EXPECT_TRUE(previousButton_.isEnabled());
    EXPECT_TRUE(nextButton_.isEnabled());

    // One page forward moves the selection to the new page's first item; that page of 5 leaves one
    // blank and turns Next off.
    grid().changeMatrixPage(1);
    EXPECT_EQ(selection(), std::vector<int>{20}) << "the next page's first item becomes the selection";
    EXPECT_EQ(shownIndexes(), withBlanks(range(20, 24), 1));
    EXPECT_EQ(pageLabel_.text(), QStringLiteral("21 - 25 of 25"));
    EXPECT_TRUE(previousButton_.isEnabled());
    EXPECT_FALSE(nextButton_.isEnabled());

    // Forward from the last page is ignored, and 0 steps back. moveMatrixPage takes a page number
    // counted from 1, so 1 is the first page.
    grid().changeMatrixPage(1);
    EXPECT_EQ(grid().startIndex(), 20) << "no page after the last";
    grid().changeMatrixPage(0);
    EXPECT_EQ(selection(), std::vector<int>{10});
    EXPECT_EQ(shownIndexes().front(), 10);
    grid().moveMatrixPage(1);
    EXPECT_EQ(selection(), std::vector<int>{0});
    EXPECT_EQ(pageLabel_.text(), QStringLiteral("1 - 10 of 25"));
    EXPECT_FALSE(previousButton_.isEnabled());
}

TEST_F(ThumbsMatrixPagesTest, PageButtonsAreOffWhileTheTableShows) {
    select({11});
    // Tab index 0 shows the table, where both page buttons are off whatever the page; returning to
    // 1 restores them.
    prefs::setDefaultIntValue(0, ThumbsMatrix::tabViewMainIndexKey);
    EXPECT_FALSE(previousButton_.isEnabled());
    EXPECT_FALSE(nextButton_.isEnabled());
    prefs::setDefaultIntValue(1, ThumbsMatrix::tabViewMainIndexKey);
    EXPECT_TRUE(previousButton_.isEnabled());
    EXPECT_TRUE(nextButton_.isEnabled());
}

TEST_F(ThumbsMatrixPagesTest, SelectAllSelectsTheShownPageOnly) {
    select({11});
    // Select-all covers the shown page, not all 25 records, and leaves the page where it was.
    grid().selectAll();
    EXPECT_EQ(selection(), range(10, 19));
    EXPECT_EQ(grid().startIndex(), 10) << "the page stays";
}

TEST_F(ThumbsMatrixPagesTest, AChangedPageSizeRebuildsAtOnce) {
    select({11});
    QSignalSpy built(&grid(), &ThumbsMatrix::matrixBuilt);
    // Choice 2 gives pages of 30, so all 25 items plus 2 blanks make 9 rows of 3 after exactly one
    // rebuild. Choice 0 puts every item on one page.
    prefs::setDefaultIntValue(2, ThumbsMatrix::maxResultsTypeKey);
    EXPECT_EQ(built.count(), 1);
    EXPECT_EQ(shownIndexes(), withBlanks(range(0, 24), 2)) << "pages of 30: everything";
    EXPECT_EQ(pageLabel_.text(), QStringLiteral("1 - 25 of 25"));
    prefs::setDefaultIntValue(0, ThumbsMatrix::maxResultsTypeKey);
    EXPECT_EQ(grid().maxResults(), 25) << "0 shows all items on one page";
}

struct FilterCase {
    const char* name;
    std::vector<int> selectionBefore;
};

void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.name; }

class ThumbsMatrixFilterTest : public ThumbsMatrixPagesTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(ThumbsMatrixFilterTest, ANewFilterRebuildsThePageOnce) {
    select(GetParam().selectionBefore);
    const QString kept = arranged()[2]->stringValue(recordKeys::title);
    QSignalSpy built(&grid(), &ThumbsMatrix::matrixBuilt);
    // Whether or not anything was selected, a filter keeping three titles rebuilds once and shows
    // them from the first page, filling one row.
    filelist_.setFilterPredicate(Predicate::in(QStringLiteral("title"), {kept, QStringLiteral("item-05.mp4"), QStringLiteral("item-20.mp4")}));
    EXPECT_EQ(built.count(), 1);
    EXPECT_EQ(shownIndexes(), range(0, 2));
    EXPECT_EQ(pageLabel_.text(), QStringLiteral("1 - 3 of 3"));
}

INSTANTIATE_TEST_SUITE_P(Selections, ThumbsMatrixFilterTest,
                         ::testing::Values(FilterCase{"SelectionUnchanged", {2}}, FilterCase{"NothingSelected", {}}),
                         [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// With no records there is nothing to move to or page through, and both calls must leave the
// selection empty.
TEST_F(LibraryGridTest, NoItemsShowNoPositionsAndTurnBothButtonsOff) {
    grid();
    EXPECT_EQ(grid().numberOfPositions(), 0);
    EXPECT_EQ(pageLabel_.text(), QStringLiteral("0 - 0 of 0"));
    EXPECT_FALSE(previousButton_.isEnabled());
    EXPECT_FALSE(nextButton_.isEnabled());
    grid().selectMovedCell(MatrixView::MoveDirection::right, false, false);
    grid().changeMatrixPage(1);
    EXPECT_TRUE(selection().empty());
}

// Layout: columns and cell width from the content width and the cell size preference.
struct LayoutCase {
    int contentWidth;
    float scale;
    int columns;
    qreal cellWidth;
    qreal cellHeight;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << "width " << c.contentWidth << " scale " << c.scale; }

class ThumbsMatrixLayoutTest : public LibraryGridTest, public ::testing::WithParamInterface<LayoutCase> {};

// The expected values fit a 5-point gap between columns: 5 x 136 + 4 x 5 = 700, 3 x 130 + 2 x 5 =
// 400, and 4 x 171.25 + 3 x 5 = 700. At width 100, a single column shrinks to that width.
TEST_P(ThumbsMatrixLayoutTest, ColumnsFillTheContentWidth) {
    const LayoutCase& c = GetParam();
    importCopies(7);
    prefs::setDefaultFloatValue(c.scale, ThumbsMatrix::cellScaleKey);
    grid().changeCellSize();
    setContentSize(c.contentWidth, 400);
    EXPECT_EQ(grid().maxCols(), c.columns);
    EXPECT_EQ(grid().numberOfColumns(), c.columns);
    EXPECT_DOUBLE_EQ(grid().cellSize().width(), c.cellWidth);
    EXPECT_DOUBLE_EQ(grid().cellSize().height(), c.cellHeight);
    EXPECT_EQ(grid().width(), c.contentWidth) << "the cells fill the row";
    // Rows round up: 7 items in 5 columns need 2 rows, so the grid is 2 x 125 + 10 = 260 high. The
    // 1e-6 keeps a whole height from being rounded up by float error.
    const int rows = (7 + c.columns - 1) / c.columns;
    EXPECT_EQ(grid().height(), static_cast<int>(std::ceil(rows * c.cellHeight + (rows - 1) * 10 - 1e-6)));
}

INSTANTIATE_TEST_SUITE_P(Widths, ThumbsMatrixLayoutTest,
                         ::testing::Values(LayoutCase{700, 5.0f, 5, 136.0, 125.0},
                                           LayoutCase{100, 5.0f, 1, 100.0, 125.0},  // narrower than a cell
                                           LayoutCase{400, 5.0f, 3, 130.0, 125.0},
                                           LayoutCase{700, 8.0f, 4, 171.25, 164.0}));

// Going from 5 to 3 columns must reuse the same cell object at each position and emit no rebuild.
TEST_F(LibraryGridTest, ResizingReflowsTheSameCells) {
    importCopies(7);
    grid();
    setContentSize(700, 400);
    ASSERT_EQ(grid().numberOfColumns(), 5);
    std::vector<const MatrixCell*> before;
    for (int position = 0; position < 7; ++position) before.push_back(grid().cellAt(position));
    QSignalSpy built(&grid(), &ThumbsMatrix::matrixBuilt);

    setContentSize(400, 400);
    EXPECT_EQ(grid().numberOfColumns(), 3);
    EXPECT_EQ(shownIndexes(), withBlanks(range(0, 6), 2));
    for (int position = 0; position < 7; ++position) EXPECT_EQ(grid().cellAt(position), before[static_cast<std::size_t>(position)]);
    EXPECT_EQ(built.count(), 0) << "no cell is rebuilt";
}

// With every item on one page and a short view, the scroll bar is needed. A filter that lets every
// event through counts resize events over 20 rounds of event processing. None means that showing
// the bar started no repeated relayout, and the grid ends as wide as the viewport.
TEST_F(LibraryGridTest, ContentTallerThanTheViewSettlesWithTheBarShown) {
    prefs::setDefaultIntValue(0, ThumbsMatrix::maxResultsTypeKey);
    importCopies(25);
    grid();
    setContentSize(400, 200);
    QScrollBar* bar = scrollView().verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->maximum(), 0);
    int resizes = 0;
    struct ResizeCounter : QObject {
        int* count;
        explicit ResizeCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Resize) ++*count;
            return false;
        }
    } counter(&resizes);
    grid().installEventFilter(&counter);
    for (int round = 0; round < 20; ++round) QApplication::processEvents();
    EXPECT_EQ(resizes, 0) << "nothing goes on re-laying out";
    EXPECT_EQ(grid().width(), scrollView().viewport()->width());
    grid().removeEventFilter(&counter);
}

TEST_F(LibraryGridTest, OnlyCellsInTheExposedAreaReadTheirPictures) {
    prefs::setDefaultIntValue(0, ThumbsMatrix::maxResultsTypeKey);
    importCopies(25);
    grid();
    setContentSize(400, 200);  // 3 columns, the first two rows in view
    // itemInfoDidChanged gives fresh cells. Grabbing the viewport paints only what is exposed, so
    // only positions 0 to 5, the first two rows of 3, read their picture.
    grid().itemInfoDidChanged();  // new cells, none drawn yet
    for (int position = 0; position < 25; ++position) ASSERT_FALSE(grid().cellAt(position)->hasReadImage());
    scrollView().viewport()->grab();
    for (int position = 0; position < 25; ++position)
        EXPECT_EQ(grid().cellAt(position)->hasReadImage(), position < 6) << "position " << position;
}

// Keyboard moves on pages of 10 in 3 columns: rows 0-2, 3-5, 6-8 and 9 alone.
struct KeyCase {
    const char* what;
    int from;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::vector<int> selection;
    int pageStart;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.what; }

class ThumbsMatrixKeyTest : public ThumbsMatrixPagesTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ThumbsMatrixKeyTest, ArrowsMoveByRowsAndItems) {
    const KeyCase& c = GetParam();
    // Each case starts from one selected item and presses one key, possibly with modifiers.
    select({c.from});
    QTest::keyClick(&grid(), c.key, c.modifiers);
    EXPECT_EQ(selection(), c.selection);
    EXPECT_EQ(grid().startIndex(), c.pageStart);
}

// From 8, in the third column, nothing lies below on its page, so down lands in the third column
// of the next page's first row: 12. Up from 11 keeps the second column on the previous page,
// reaching 7. On the last page, 20 to 24, nothing lies below 22 or 23. Shift down from 4 selects 4
// to 7; with Ctrl as well, the range stops before the target, giving 4 to 6.
INSTANTIATE_TEST_SUITE_P(
    Moves, ThumbsMatrixKeyTest,
    ::testing::Values(KeyCase{"down in a full page", 4, Qt::Key_Down, {}, {7}, 0},
                      KeyCase{"up in a full page", 4, Qt::Key_Up, {}, {1}, 0},
                      KeyCase{"left", 4, Qt::Key_Left, {}, {3}, 0},
                      KeyCase{"right", 4, Qt::Key_Right, {}, {5}, 0},
                      KeyCase{"down from above the short row goes to the next page", 8, Qt::Key_Down, {}, {12}, 10},
                      KeyCase{"down from the short row goes to the next page", 9, Qt::Key_Down, {}, {10}, 10},
                      KeyCase{"up from a first row keeps the column", 11, Qt::Key_Up, {}, {7}, 0},
                      KeyCase{"right on a page's last item", 19, Qt::Key_Right, {}, {20}, 20},
                      KeyCase{"down from the last page's top row goes nowhere", 22, Qt::Key_Down, {}, {22}, 20},
                      KeyCase{"down from the last page's bottom row goes nowhere", 23, Qt::Key_Down, {}, {23}, 20},
                      KeyCase{"left of the first item goes nowhere", 0, Qt::Key_Left, {}, {0}, 0},
                      KeyCase{"up from the first row goes nowhere", 1, Qt::Key_Up, {}, {1}, 0},
                      KeyCase{"shift adds the range", 4, Qt::Key_Down, Qt::ShiftModifier, {4, 5, 6, 7}, 0},
                      KeyCase{"ctrl adds the item", 4, Qt::Key_Right, Qt::ControlModifier, {4, 5}, 0},
                      KeyCase{"shift and ctrl add the range less the item", 4, Qt::Key_Down,
                              Qt::ShiftModifier | Qt::ControlModifier, {4, 5, 6}, 0}));

// Key moves continue from the item last moved to, 6, not from the first selected one, so down from
// there selects only 9.
TEST_F(ThumbsMatrixPagesTest, KeyMovesStartFromTheItemLastMovedTo) {
    select({4});
    QTest::keyClick(&grid(), Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(&grid(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(selection(), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(grid().pointedIndex(), 6);
    QTest::keyClick(&grid(), Qt::Key_Down);
    EXPECT_EQ(selection(), std::vector<int>{9});
}

// Mouse: a page of 10 in 3 columns.
class ThumbsMatrixMouseTest : public ThumbsMatrixPagesTest {
protected:
    void SetUp() override {
        ThumbsMatrixPagesTest::SetUp();
        grid().setItemContextMenu(&itemMenu_);
        itemMenu_.addAction(QStringLiteral("Play"));
        // The first callback is counted as a play; the second, which receives dropped paths, is
        // left empty.
        grid().setCallbacks({[this] { ++played_; }, {}});
    }
    // The menu a right click opened is hidden before the fixture is torn down.
    void TearDown() override {
        itemMenu_.hide();
        ThumbsMatrixPagesTest::TearDown();
    }
    void click(int item, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(&grid(), button, modifiers, cellCentre(item));
    }

    QMenu itemMenu_;
    int played_ = 0;
};

TEST_F(ThumbsMatrixMouseTest, AClickSelectsWhenTheButtonComesUp) {
    select({0});
    QTest::mousePress(&grid(), Qt::LeftButton, {}, cellCentre(3));
    EXPECT_EQ(selection(), std::vector<int>{0});
    QTest::mouseRelease(&grid(), Qt::LeftButton, {}, cellCentre(3));
    EXPECT_EQ(selection(), std::vector<int>{3});
    // At the 125 cell height and 10-point row gap these tests use, 70 below a centre is past the
    // cell's lower half of 62.5 and still in the gap. The click hits no item, and the selection
    // stays.
    QTest::mouseClick(&grid(), Qt::LeftButton, {}, cellCentre(3) + QPoint(0, 70));  // in the spacing below
    EXPECT_EQ(selection(), std::vector<int>{3});
}

// Dragging an unselected item carries only that item and keeps the selection. dragItems for a
// selected position returns the whole selection.
TEST_F(ThumbsMatrixMouseTest, ADragFromAnUnselectedItemDragsItAloneAndKeepsTheSelection) {
    select({0, 1});
    const int position = 3;
    QTest::mousePress(&grid(), Qt::LeftButton, {}, cellCentre(3));
    QTest::mouseMove(&grid(), cellCentre(3) + QPoint(30, 0));
    QTest::mouseRelease(&grid(), Qt::LeftButton, {}, cellCentre(3) + QPoint(30, 0));
    EXPECT_EQ(selection(), (std::vector<int>{0, 1}));
    EXPECT_EQ(grid().dragItems(position), std::vector<ObjectRef>{arranged()[3]});
    EXPECT_EQ(grid().dragItems(1), (std::vector<ObjectRef>{arranged()[0], arranged()[1]})) << "from a selected item: the selection";
}

struct RightClickCase {
    const char* what;
    std::vector<int> before;
    int clicked;
    std::vector<int> after;
};

void PrintTo(const RightClickCase& c, std::ostream* out) { *out << c.what; }

class ThumbsMatrixRightClickTest : public ThumbsMatrixMouseTest, public ::testing::WithParamInterface<RightClickCase> {};

// The press alone selects and opens the menu; the release must not change that.
TEST_P(ThumbsMatrixRightClickTest, TheRightButtonSelectsThenOpensTheItemMenu) {
    const RightClickCase& c = GetParam();
    select(c.before);
    QTest::mousePress(&grid(), Qt::RightButton, {}, cellCentre(c.clicked));
    EXPECT_EQ(selection(), c.after);
    EXPECT_TRUE(itemMenu_.isVisible());
    itemMenu_.hide();
    QTest::mouseRelease(&grid(), Qt::RightButton, {}, cellCentre(c.clicked));
    EXPECT_EQ(selection(), c.after) << "the release changes nothing";
}

// A single selection is replaced, a larger one gains the clicked item, and a click on a selected
// item leaves the selection as it is.
INSTANTIATE_TEST_SUITE_P(Selections, ThumbsMatrixRightClickTest,
                         ::testing::Values(RightClickCase{"one selected: replaced", {1}, 4, {4}},
                                           RightClickCase{"three selected: added", {0, 1, 2}, 4, {0, 1, 2, 4}},
                                           RightClickCase{"on a selected one: kept", {0, 1, 2}, 1, {0, 1, 2}}));

// Shift-click before the selection runs from the clicked item through the last selected one,
// giving 2 to 6.
TEST_F(ThumbsMatrixMouseTest, ShiftClickBeforeTheFirstSelectedAddsUpToIt) {
    select({5, 6});
    click(2, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(selection(), (std::vector<int>{2, 3, 4, 5, 6}));
}

// Ctrl-click adds an unselected item and removes a selected one, without opening the item menu.
TEST_F(ThumbsMatrixMouseTest, CtrlClickToggles) {
    select({5});
    click(7, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(selection(), (std::vector<int>{5, 7}));
    click(5, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(selection(), std::vector<int>{7});
    EXPECT_FALSE(itemMenu_.isVisible()) << "Ctrl+click is no context request";
}

// The first click only selects. The double-click press plays once, and the selection stays on the
// played item.
TEST_F(ThumbsMatrixMouseTest, ADoubleClickPlaysTheItemItSelected) {
    select({0});
    // As the platform delivers it: a click, then the second press as a double-click.
    QTest::mouseClick(&grid(), Qt::LeftButton, {}, cellCentre(4));
    EXPECT_EQ(played_, 0);
    QTest::mouseDClick(&grid(), Qt::LeftButton, {}, cellCentre(4));
    QTest::mouseRelease(&grid(), Qt::LeftButton, {}, cellCentre(4));
    EXPECT_EQ(played_, 1);
    EXPECT_EQ(selection(), std::vector<int>{4});
}

// Movie paths count from 1, so position 1 lost its file. All three records travel in the custom
// list type, while the URLs hold only the two existing files. The badge for a count of 3 must put
// its opaque red only in the top-right area: x 40 and over, y under 20.
TEST_F(LibraryGridTest, DraggedItemsCarryTheirRecordsTheExistingFilesAndACountBadge) {
    importCopies(4);
    grid();
    ASSERT_TRUE(QFile::remove(moviePath(2)));
    select({0, 1, 2});
    std::unique_ptr<QMimeData> data(filelistPasteboard::mimeDataForItems(grid().dragItems(0)));
    ASSERT_TRUE(data);
    const QStringList uris = QString::fromUtf8(data->data(filelistPasteboard::filelistPboardType)).split(QLatin1Char(','));
    ASSERT_EQ(uris.size(), 3);
    for (int index = 0; index < 3; ++index) EXPECT_EQ(context()->objectForUri(uris[index]), arranged()[static_cast<std::size_t>(index)]);
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(moviePath(1)), QUrl::fromLocalFile(moviePath(3))}));

    const QImage badge = filelistPasteboard::dragImage(3).convertToFormat(QImage::Format_ARGB32);
    const auto isRed = [](QRgb pixel) { return qAlpha(pixel) > 200 && qRed(pixel) > 170 && qGreen(pixel) < 90 && qBlue(pixel) < 90; };
    int redTopRight = 0, redElsewhere = 0;
    for (int y = 0; y < badge.height(); ++y)
        for (int x = 0; x < badge.width(); ++x)
            if (isRed(badge.pixel(x, y))) ++((x >= 40 && y < 20) ? redTopRight : redElsewhere);
    EXPECT_GT(redTopRight, 40);
    EXPECT_EQ(redElsewhere, 0);
}

// Hands a drop to the grid the way the platform does once it has delivered it.
struct DropDelivery : ThumbsMatrix {
    static void drop(ThumbsMatrix& grid, QDropEvent& event) { (grid.*(&DropDelivery::dropEvent))(&event); }
};

// The drop is accepted as a copy while the record count stays at 2. The import callback runs
// afterwards, and the test spins the event loop until a third record appears with the dropped
// path.
TEST_F(LibraryGridTest, DroppedMoviesAreImportedAfterTheDropHasEnded) {
    importCopies(2);
    grid().setCallbacks({{}, [this](const QStringList& paths) {
                             manager_->importItemWithFilePaths(paths, nullptr, FileItemManager::targetShownInMainWindow);
                         }});
    const QString dropped = QString::fromStdString((scratch_.path() / "clip.mp4").string());
    ASSERT_TRUE(QFile::copy(QString::fromStdString(testMovie("clip.mp4").string()), dropped));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(dropped)});

    QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::LinkAction, &files, Qt::LeftButton, Qt::NoModifier);
    DropDelivery::drop(grid(), drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_EQ(arranged().size(), 2u) << "not during the drop";
    ASSERT_TRUE(spinUntil([&] { return arranged().size() == 3; }));
    EXPECT_EQ(arranged().back()->stringValue(recordKeys::filePath), dropped);
}

// Drops are refused when they come from the grid itself, have no data or carry no URLs. A text
// drop or a web URL drop still returns true from performDrop but calls nothing, so the local file
// drop is the only import.
TEST_F(LibraryGridTest, DropsFromTheGridItselfOrWithoutFilesAreNotImported) {
    int imports = 0;
    grid().setCallbacks({{}, [&imports](const QStringList&) { ++imports; }});
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.mov"))});
    QMimeData text;
    text.setText(QStringLiteral("/tmp/a.mov"));
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/a.mov"))});
    QObject elsewhere;

    EXPECT_TRUE(grid().acceptsDrop(&files, nullptr));
    EXPECT_TRUE(grid().acceptsDrop(&files, &elsewhere));
    EXPECT_FALSE(grid().acceptsDrop(&files, &grid()));
    EXPECT_FALSE(grid().acceptsDrop(&text, nullptr));
    EXPECT_FALSE(grid().acceptsDrop(nullptr, nullptr));
    EXPECT_FALSE(grid().performDrop(&files, &grid()));
    EXPECT_TRUE(grid().performDrop(&text, nullptr)) << "accepted, nothing to do";
    EXPECT_TRUE(grid().performDrop(&web, nullptr)) << "no local files";
    ASSERT_TRUE(grid().performDrop(&files, nullptr));
    ASSERT_TRUE(spinUntil([&] { return imports == 1; }));
    EXPECT_EQ(imports, 1);
}

// Records are deleted, but the pending changes are not yet processed, so the grid still holds
// cells for them. Such a cell must paint only the ground, judged by its own top-left pixel.
// Processing the changes rebuilds the page over the 22 records left, and every enabled cell must
// point at a live record. The final grab paints after the rebuild.
TEST_F(ThumbsMatrixPagesTest, RecordsDeletedWhileShownDrawNothingThenThePageIsRebuilt) {
    select({0});
    const std::vector<ObjectRef> gone{arranged()[1], arranged()[2], arranged()[3]};
    for (const ObjectRef& record : gone) ASSERT_TRUE(context()->deleteObject(record));
    const QImage painted = grabGrid();  // before the controller hears of it
    const QRect deletedCell = grid().cellFrame(1).toAlignedRect();
    const QRgb ground = painted.pixel(deletedCell.topLeft());
    int drawn = 0;
    for (int y = deletedCell.top(); y <= deletedCell.bottom(); ++y)
        for (int x = deletedCell.left(); x <= deletedCell.right(); ++x)
            if (painted.pixel(x, y) != ground) ++drawn;
    EXPECT_EQ(drawn, 0);

    QSignalSpy built(&grid(), &ThumbsMatrix::matrixBuilt);
    context()->processPendingChanges();
    EXPECT_GE(built.count(), 1);
    EXPECT_EQ(pageLabel_.text(), QStringLiteral("1 - 10 of 22"));
    for (int position = 0; position < grid().numberOfPositions(); ++position) {
        const auto* cell = static_cast<const ThumbsMatrixCell*>(grid().cellAt(position));
        if (cell->isEnabled()) {
            EXPECT_FALSE(cell->itemObject()->isDeleted());
        }
    }
    grabGrid();
}

TEST_F(ThumbsMatrixPagesTest, AnItemChangeFromAnySenderBuildsTheShownPageAgain) {
    select({11});
    const MatrixCell* before = grid().cellAt(0);
    QSignalSpy built(&grid(), &ThumbsMatrix::matrixBuilt);
    arranged()[10]->setValue(recordKeys::title, QStringLiteral("renamed"));
    const int sender = 0;
    // The sender is only the address of a local int. The grid must still rebuild with new cell
    // objects, show the new title in the tooltip, and keep item 11 selected at position 1.
    platform::NotificationCenter::defaultCenter().post("itemInfoDidChanged", &sender);
    EXPECT_EQ(built.count(), 1);
    EXPECT_NE(grid().cellAt(0), before);
    EXPECT_EQ(grid().cellAt(0)->toolTip().section(QLatin1Char('\n'), 0, 0), QStringLiteral("renamed"));
    EXPECT_EQ(shownIndexes(), withBlanks(range(10, 19), 2));
    EXPECT_TRUE(grid().cellAt(1)->isSelected());
}

// The tooltip lines are title, time, video size, file size as the converter formats it, and path;
// for this record, the time shows a dash.
TEST_F(ThumbsMatrixPagesTest, EachCellCarriesTheFiveLineToolTip) {
    const ObjectRef& record = arranged()[0];
    EXPECT_EQ(grid().cellAt(0)->toolTip(),
              QStringLiteral("item-01.mp4\nTime: -\nVideo: 160 x 120\nSize: %1\nPath: %2")
                  .arg(convertExtension_::convertFileSizeToString(static_cast<double>(record->integerValue(recordKeys::fileSize))),
                       moviePath(1)));
}

}  // namespace
}  // namespace cinebrook::testing
