/*
 * Checks that movies imported into a shown library window end up selected in name order and
 * brought into view, whether they come in through the import command or are dropped on the table
 * or the thumbnail grid. It also checks that a search hiding every new item leaves the selection
 * alone, and that the Type search entry finds an item by its MIME comment. Each test fills the
 * store with placeholder items, shows the window, makes movie files on disk, imports them and
 * waits for the store count before checking anything. The checks rely on newMovies for the
 * expected name order.
 */
#include "EventLoopWait.h"
#include "FilelistTableModel.h"
#include "ItemSearchField.h"
#include "LibraryWindowTest.h"
#include "RecordKeys.h"
#include "TestMovies.h"
#include "UserDefaultsExtension.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

// Texts in failure messages as text.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace cinebrook::testing {
namespace {

namespace prefs = userDefaultsExtension_;

// Names the file system is asked to list against their order: made last name first.
const QStringList newMovies{"a new.mp4", "b new.mp4", "c new.mp4"};

// The library window, shown, over a library of items made in the store; new movies are
// imported into it the ways a user imports.
class ImportedItemsShownTest : public LibraryWindowTest {
public:
    using LibraryWindowTest::interface;

    // The placeholder items point at paths under /nowhere, so no file backs them; they only give
    // the table or grid rows to fill.
    void fillLibrary(int count) {
        for (int number = 1; number <= count; ++number)
            insertItem(QStringLiteral("old %1").arg(number), QStringLiteral("/nowhere/old-%1.mp4").arg(number));
        // Pending changes are processed first, so the count below already includes the items just
        // inserted.
        interface().appDelegate().managedObjectContext()->processPendingChanges();
        // A fatal assertion here returns only from this helper, so a calling test carries on after
        // it fails.
        ASSERT_EQ(filelist().arrangedObjects().size(), static_cast<std::size_t>(count));
    }
    // The tests pass 0 and then use the table, and pass 1 and then use the thumbnail grid. The
    // fixed size keeps the number of rows or cells that fit the same from run to run. Processing
    // events lets the show and the layout settle before any rectangle is measured.
    void showWindow(int viewMode) {
        interface().viewMain().changeTabViewMainIndex(viewMode);
        interface().mainWindow().resize(1000, 700);
        interface().mainWindow().show();
        QApplication::processEvents();
    }
    // The new movies in a folder of their own.
    QString newFolder() {
        // The files are written in the order c, b, a. A selection that merely kept creation or
        // listing order would then read c, b, a and fail the name-order check.
        QStringList making = newMovies;
        std::reverse(making.begin(), making.end());
        for (const QString& name : making) copyMovie(QStringLiteral("new/") + name);
        return scratchPath(QStringLiteral("new"));
    }
    // Drags the files in from another application and drops them at the point; true when the
    // drop was taken.
    bool dropFiles(QWidget* target, QPointF point, const QStringList& paths) {
        // Each path becomes a file URL in the shared mime data. The enter, move and drop events go
        // to the target in the order a real drag delivers them. Only whether the drop event was
        // accepted is reported.
        QList<QUrl> urls;
        for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
        droppedData_.setUrls(urls);
        const Qt::DropActions offered = Qt::CopyAction | Qt::LinkAction;
        QDragEnterEvent enter(point.toPoint(), offered, &droppedData_, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(point.toPoint(), offered, &droppedData_, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        // The drop event takes the point as a QPointF, while the enter and move events above take
        // a QPoint.
        QDropEvent drop(point, offered, &droppedData_, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }
    // The count covers every object in the filelist, not just the arranged ones, so items a search
    // hides still count. The search test relies on this: it waits for 13 while only 10 are
    // arranged.
    bool waitForImport(std::size_t libraryCount) {
        return spinUntil([&] { return interface().tbArrayController().getAllObjects(recordKeys::filelist).size() == libraryCount; });
    }
    QStringList selectedNames() {
        QStringList names;
        for (const auto& record : filelist().selectedObjects())
            names.append(QFileInfo(record->stringValue(recordKeys::filePath)).fileName());
        return names;
    }
    // A row counts as shown only when its whole rectangle lies inside the viewport. A row with no
    // geometry, or one partly scrolled off, fails.
    bool rowShown(int row) {
        FilelistTableView& table = interface().filelistTableView();
        const QRect rect = table.visualRect(table.model()->index(row, 0));
        return !rect.isEmpty() && table.viewport()->rect().contains(rect);
    }

    // The mime data is kept as a member because the drag events hold a pointer to it. Each drop
    // replaces its URLs.
    QMimeData droppedData_;
};

struct TableImportCase {
    const char* name;
    int libraryCount;
    // The import step gets the folder that newFolder made and brings it into the library one way
    // or another.
    std::function<void(ImportedItemsShownTest&, const QString& folder)> import;
};

void PrintTo(const TableImportCase& c, std::ostream* out) { *out << c.name; }

class TableImport : public ImportedItemsShownTest, public ::testing::WithParamInterface<TableImportCase> {};

TEST_P(TableImport, SelectsTheNewRowsInNameOrderAndScrollsThemIntoView) {
    const TableImportCase& c = GetParam();
    fillLibrary(c.libraryCount);
    showWindow(0);
    FilelistTableView& table = interface().filelistTableView();
    // Row 0 is selected and on screen before the import, so the checks below show that the
    // selection and the scroll position moved to the new rows.
    filelist().setSelectionIndexes({0});
    ASSERT_TRUE(rowShown(0));

    c.import(*this, newFolder());
    // The wait is for the filled library plus the three new movies, for example 40 + 3 = 43.
    ASSERT_TRUE(waitForImport(static_cast<std::size_t>(c.libraryCount) + 3));

    EXPECT_EQ(selectedNames(), newMovies) << "selected, and in name order";
    const std::vector<int> rows = filelist().selectionIndexes();
    ASSERT_EQ(rows.size(), 3u);
    for (int row : rows) EXPECT_TRUE(rowShown(row)) << "row " << row;
    // The current index has to sit on the first new row. Up then selects only the row just above
    // it, which shows that keyboard moves start from the new rows.
    EXPECT_EQ(table.currentIndex().row(), rows.front()) << "the keys go on from the new rows";

    QTest::keyClick(&table, Qt::Key_Up);
    EXPECT_EQ(filelist().selectionIndexes(), std::vector<int>{rows.front() - 1});
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TableImport,
    ::testing::Values(
        TableImportCase{"ImportCommand", 40,
                        [](ImportedItemsShownTest& test, const QString& folder) {
                            test.interface().viewMain().importItemWithFilePaths({folder});
                        }},
        TableImportCase{"IntoTwoThousandItems", 2000,
                        [](ImportedItemsShownTest& test, const QString& folder) {
                            test.interface().viewMain().importItemWithFilePaths({folder});
                        }},
        TableImportCase{"DropBetweenRows", 40,
                        [](ImportedItemsShownTest& test, const QString& folder) {
                            FilelistTableView& table = test.interface().filelistTableView();
                            // The point is 10 pixels in from the left and 1 pixel above the bottom
                            // edge of row 0, so the drop lands on the boundary between rows 0 and
                            // 1.
                            const QPoint between = table.visualRect(table.model()->index(0, 0)).bottomLeft() + QPoint(10, -1);
                            EXPECT_TRUE(test.dropFiles(table.viewport(), between, {folder}));
                        }}),
    [](const ::testing::TestParamInfo<TableImportCase>& info) { return std::string(info.param.name); });

// Pages of 10: the new items land on the third page while the first one shows.
TEST_F(ImportedItemsShownTest, FilesDroppedOnTheGridTurnItToThePageHoldingThem) {
    // With 25 old and 3 new items, pages start at indexes 0, 10 and 20. Items 25 to 27 are on the
    // third page, so its one-based label reads 21 to 28.
    prefs::setDefaultIntValue(1, ThumbsMatrix::maxResultsTypeKey);
    fillLibrary(25);
    showWindow(1);
    ThumbsMatrix& grid = interface().thumbsMatrix();
    filelist().setSelectionIndexes({0});
    ASSERT_EQ(grid.startIndex(), 0);

    const QString folder = newFolder();
    QStringList paths;
    for (const QString& name : newMovies) paths.append(folder + QLatin1Char('/') + name);
    EXPECT_TRUE(dropFiles(&grid, grid.cellFrame(0).center(), paths));
    ASSERT_TRUE(waitForImport(28));

    EXPECT_EQ(selectedNames(), newMovies);
    EXPECT_EQ(filelist().selectionIndexes(), (std::vector<int>{25, 26, 27}));
    EXPECT_EQ(grid.startIndex(), 20);
    EXPECT_EQ(interface().mainWindow().txtPageResult()->text(), QStringLiteral("21 - 28 of 28"));
    // The grid sits inside the scroll area's viewport. The viewport's rectangle is mapped into
    // grid coordinates so that cell frames can be compared with it directly.
    auto* scrollView = qobject_cast<QAbstractScrollArea*>(grid.parentWidget()->parentWidget());
    ASSERT_NE(scrollView, nullptr);
    const QRect visible(grid.mapFrom(scrollView->viewport(), QPoint(0, 0)), scrollView->viewport()->size());
    for (int position = 0; position < grid.numberOfPositions(); ++position) {
        const MatrixCell* cell = grid.cellAt(position);
        // Cells of the old items are skipped, so only the three new cells must be both selected
        // and fully visible.
        if (cell->itemIndex() < 25) continue;
        EXPECT_TRUE(cell->isSelected()) << cell->itemIndex();
        EXPECT_TRUE(visible.contains(grid.cellFrame(position).toRect())) << cell->itemIndex();
    }
}

// A search that hides every new item keeps what was selected.
TEST_F(ImportedItemsShownTest, NewItemsTheSearchHidesLeaveTheSelectionAsItWas) {
    fillLibrary(10);
    showWindow(0);
    // The search for "old" matches all ten placeholder titles. The new movies, named "a new.mp4"
    // and so on, do not match it.
    interface().viewMain().searchWithString(QStringLiteral("old"),
                                            platform::objectstore::Predicate::containsCaseInsensitive(recordKeys::title, QStringLiteral("old")));
    filelist().setSelectionIndexes({4});
    const auto before = filelist().selectedObjects();

    interface().viewMain().importItemWithFilePaths({newFolder()});
    ASSERT_TRUE(waitForImport(13));

    // The three new items are in the store but filtered out, so the selection has nothing new to
    // move to.
    EXPECT_EQ(filelist().arrangedObjects().size(), 10u);
    EXPECT_EQ(filelist().selectedObjects(), before);
}

// The search field's Type entry finds an imported movie by the kind of file it is, as the shared
// MIME database names it and the table's File Type column shows it.
TEST_F(ImportedItemsShownTest, TheTypeSearchFindsImportedItemsByTheirKindOfFile) {
    QStringList paths;
    for (const char* name : {"clip.mkv", "sound-only.m4a"}) {
        paths.append(scratchPath(QString::fromLatin1(name)));
        // The files are copied from real test movies, so the MIME database can recognise their
        // contents as well as their extensions.
        ASSERT_TRUE(QFile::copy(QString::fromStdString(testMovie(name).string()), paths.back()));
    }
    showWindow(0);
    interface().viewMain().importItemWithFilePaths(paths);
    ASSERT_TRUE(waitForImport(2));
    ItemSearchField& field = *interface().mainWindow().searchField();
    // Every entry is checked and only one titled Type is triggered. The assertion below catches a
    // menu that has no such entry.
    for (QAction* entry : field.searchMenu()->actions())
        if (entry->text() == QStringLiteral("Type")) entry->trigger();
    ASSERT_EQ(field.searchFormat(), QStringLiteral("fileTypeName contains[c] '$value'"));

    const QMimeDatabase mimeTypes;
    // The two kinds of file must have different comments; otherwise a search for one would find
    // both and the single-result check could not tell them apart.
    ASSERT_NE(mimeTypes.mimeTypeForFile(paths[0]).comment(), mimeTypes.mimeTypeForFile(paths[1]).comment());
    FilelistTableView& table = interface().filelistTableView();
    for (const QString& path : paths) {
        const QString kind = mimeTypes.mimeTypeForFile(path).comment();
        SCOPED_TRACE(kind.toStdString());
        ASSERT_FALSE(kind.isEmpty());
        field.setText(kind);
        field.searchWithField();
        ASSERT_EQ(filelist().arrangedObjects().size(), 1u);
        EXPECT_EQ(filelist().arrangedObjects()[0]->stringValue(recordKeys::filePath), path);
        // The File Type column of the one row left has to show the same comment text that the
        // search matched.
        EXPECT_EQ(table.model()->index(0, FilelistTableModel::columnOf(QStringLiteral("fileTypeName"))).data().toString(), kind);
    }
}

}  // namespace
}  // namespace cinebrook::testing
