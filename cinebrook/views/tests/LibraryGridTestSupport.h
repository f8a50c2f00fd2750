#pragma once

#include "ArrayController.h"
#include "CatalogueTestSupport.h"
#include "Cinebrook_AppDelegate.h"
#include "FileItemManager.h"
#include "RecordingLogPresenter.h"
#include "RecordingProgressPresenter.h"
#include "ScratchFolder.h"
#include "ScriptedAlertPresenter.h"
#include "TBArrayController.h"
#include "ThumbsMatrix.h"
#include "ThumbsScrollView.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <memory>
#include <vector>

namespace cinebrook::testing {

// A library of real items, made by the import manager from copies of a fixture movie (each
// with its thumbnail), shown by the library grid in a scroll view of a chosen content size,
// with a page label and page buttons. Each test is a fresh user.
class LibraryGridTest : public FreshUserTest {
protected:
    using ObjectRef = platform::objectstore::ObjectRef;

    void SetUp() override;
    void TearDown() override;

    platform::objectstore::ObjectContext* context() { return delegate_.managedObjectContext(); }
    // Copies named "item-01.mp4" and on, imported in one go; their titles are the file names.
    void importCopies(int count, const char* movie = "half-second.mp4");
    QString moviePath(int number) const;
    const std::vector<ObjectRef>& arranged() const { return filelist_.arrangedObjects(); }

    // The grid, made on first use in a scroll view whose content area is the given size.
    ThumbsMatrix& grid();
    ThumbsScrollView& scrollView() { return *scrollView_; }
    void setContentSize(int width, int height);
    // The item indexes of the grid's cells in row-major order, -1 for a blank position.
    std::vector<int> shownIndexes();
    std::vector<int> selection() const { return filelist_.selectionIndexes(); }
    void select(std::vector<int> indexes) { filelist_.setSelectionIndexes(indexes); }
    // The centre of the cell showing the item, in the grid's coordinates.
    QPoint cellCentre(int itemIndex);
    QImage grabGrid();

    platform::testpeers::ScratchFolder scratch_;
    ScriptedAlertPresenter storeAlerts_;
    Cinebrook_AppDelegate delegate_{storeAlerts_};
    TBArrayController records_;
    ArrayController filelist_{QStringLiteral("filelist")};
    ScriptedAlertPresenter alerts_;
    RecordingLogPresenter viewLog_;
    RecordingProgressPresenter viewProcStatus_;
    std::unique_ptr<FileItemManager> manager_;
    std::unique_ptr<ThumbsScrollView> scrollView_;
    ThumbsMatrix* grid_ = nullptr;
    QLabel pageLabel_;
    QPushButton previousButton_;
    QPushButton nextButton_;
};

}  // namespace cinebrook::testing
