/*
 * Builds each test's library from a fresh user: an app delegate holding the object context, two
 * array controllers wired to it, and an import manager that reports into recording presenters. The
 * grid and its scroll view are made only when a test first asks for the grid, and are destroyed
 * before the filelist controller loses its context.
 */
#include "LibraryGridTestSupport.h"

#include "TestMovies.h"
#include "UserDefaultsExtension.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>

namespace cinebrook::testing {

// The base set-up runs first so the delegate and its context belong to the fresh user; the test
// stops at once if no context was made.
void LibraryGridTest::SetUp() {
    FreshUserTest::SetUp();
    records_.setAppDelegate(&delegate_);
    records_.setFilelistArrayController(&filelist_);
    ASSERT_TRUE(context());
    filelist_.setContext(context());
    manager_ = std::make_unique<FileItemManager>(records_, delegate_, viewLog_, viewProcStatus_, alerts_);
    // The page buttons follow the grid only while it is the view shown.
    userDefaultsExtension_::setDefaultIntValue(1, ThumbsMatrix::tabViewMainIndexKey);
}

void LibraryGridTest::TearDown() {
    scrollView_.reset();
    filelist_.setContext(nullptr);
}

// Two-digit numbering in the scratch movies folder: number 3 gives item-03.mp4.
QString LibraryGridTest::moviePath(int number) const {
    return QString::fromStdString((scratch_.path() / "movies").string()) + QStringLiteral("/item-%1.mp4").arg(number, 2, 10, QLatin1Char('0'));
}

// All copies are imported in one call, and pending changes are processed before the arranged
// objects are counted.
void LibraryGridTest::importCopies(int count, const char* movie) {
    const QString source = QString::fromStdString(testMovie(movie).string());
    std::filesystem::create_directories(scratch_.path() / "movies");
    QStringList paths;
    for (int number = 1; number <= count; ++number) {
        ASSERT_TRUE(QFile::copy(source, moviePath(number)));
        paths.append(moviePath(number));
    }
    ASSERT_TRUE(manager_->importItemWithFilePaths(paths, nullptr, FileItemManager::targetShownInMainWindow));
    context()->processPendingChanges();
    ASSERT_EQ(static_cast<int>(arranged().size()), count);
}

// grid_ is kept only as a pointer; after setMatrix the scroll view owns the grid.
ThumbsMatrix& LibraryGridTest::grid() {
    if (!scrollView_) {
        scrollView_ = std::make_unique<ThumbsScrollView>();
        grid_ = new ThumbsMatrix(filelist_);
        scrollView_->setMatrix(grid_);
        grid_->setPageControls(&pageLabel_, &previousButton_, &nextButton_);
        scrollView_->show();
        setContentSize(700, 500);
    }
    return *grid_;
}

// The vertical bar always shows, so the content is the view less the bar and the frame.
void LibraryGridTest::setContentSize(int width, int height) {
    // Makes the view first; grid() calls back here, and that call does not loop because
    // scrollView_ is already set by then.
    grid();
    const QSize border = scrollView_->size() - scrollView_->viewport()->size();
    scrollView_->resize(QSize(width, height) + border);
    QApplication::processEvents();
    EXPECT_EQ(scrollView_->viewport()->size(), QSize(width, height));
}

std::vector<int> LibraryGridTest::shownIndexes() {
    std::vector<int> indexes;
    for (int position = 0; position < grid().numberOfPositions(); ++position) indexes.push_back(grid().cellAt(position)->itemIndex());
    return indexes;
}

QPoint LibraryGridTest::cellCentre(int itemIndex) {
    for (int position = 0; position < grid().numberOfPositions(); ++position)
        if (grid().cellAt(position)->itemIndex() == itemIndex) return grid().cellFrame(position).center().toPoint();
    ADD_FAILURE() << "item " << itemIndex << " is not shown";
    return {};
}

// Converted to RGB32 so pixels compare without alpha.
QImage LibraryGridTest::grabGrid() { return grid().grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace cinebrook::testing
