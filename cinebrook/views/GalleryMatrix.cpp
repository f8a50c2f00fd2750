/*
 * Paged thumbnail grid over the file list's array controller, with galleryColumns by galleryRows
 * cells filling the view. changeMatrix asks MatrixPage for the page around selectedIndex_ and
 * builds its cells with createMatrix. It then marks the selection, writes the result range and
 * sets the buttons. Arrow keys, clicks, the wheel and the page buttons all move selectedIndex_,
 * and a move off the page rebuilds it.
 */
#include "GalleryMatrix.h"

#include "ArrayController.h"
#include "BoxSelectMatrixItem.h"
#include "ConvertExtension.h"
#include "FileAttributeExtension.h"
#include "GalleryMatrixCell.h"
#include "MatrixPage.h"
#include "RecordKeys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace cinebrook {

namespace {

// The only checkFileExist result that marks a cell's file as existing.
constexpr int fileExistsAsFile = 1;

}  // namespace

GalleryMatrix::GalleryMatrix(ArrayController& filelistArrayController, QWidget* parent)
    : MatrixView(parent), filelistArrayController_(filelistArrayController) {
    setCellSize(calcCellSize());
}

void GalleryMatrix::setControls(QWidget* txtPageResult, QAbstractButton* btnPlay, QAbstractButton* btnPagePrev,
                                QAbstractButton* btnPageNext) {
    txtPageResult_ = txtPageResult;
    btnPlay_ = btnPlay;
    btnPagePrev_ = btnPagePrev;
    btnPageNext_ = btnPageNext;
    for (QAbstractButton* button : {btnPlay, btnPagePrev, btnPageNext})
        if (button) button->setFocusPolicy(Qt::NoFocus);
    if (btnPlay) btnPlay->setShortcut(QKeySequence(Qt::Key_Space));
    changeButtonEnable();
}

int GalleryMatrix::totalResults() const { return static_cast<int>(filelistArrayController_.arrangedObjects().size()); }

// The page fills the view: five columns and two rows with their spacing.
QSizeF GalleryMatrix::calcCellSize() const {
    const QSize content = contentSize();
    return {(content.width() - (galleryColumns - 1) * cellPaddingWidth) / static_cast<qreal>(galleryColumns),
            (content.height() - (galleryRows - 1) * cellPaddingHeight) / static_cast<qreal>(galleryRows)};
}

std::unique_ptr<MatrixCell> GalleryMatrix::makeBlankCell() const {
    // Blank filler: no record, index -1, disabled and not existing.
    return std::make_unique<GalleryMatrixCell>(nullptr, -1, false, false);
}

void GalleryMatrix::contentResized() {
    setCellSize(calcCellSize());
    sizeToCells();
    update();
}

void GalleryMatrix::initMatrix() {
    const std::vector<int> selection = filelistArrayController_.selectionIndexes();
    // Starts from the controller's first selected index, or from 0 when nothing is selected.
    selectedIndex_ = selection.empty() ? 0 : selection.front();
    changeMatrix();
}

void GalleryMatrix::changeMatrix() {
    // MatrixPage picks the page for selectedIndex_ from the page size, the total and the current
    // start.
    const MatrixPage page = MatrixPage::forIndex(selectedIndex_, maxResults(), totalResults(), startIndex_);
    createMatrix(page.startIndex, page.endIndex);
    updateSelectedCell();
    setPageResultStatus();
    changeButtonEnable();
    update();
}

void GalleryMatrix::createMatrix(int startIndex, int endIndex) {
    const auto& arranged = filelistArrayController_.arrangedObjects();
    const int last = static_cast<int>(arranged.size()) - 1;
    if (last < startIndex) startIndex = 0;
    // Example: 12 records and a page from 10 to 19 give end 11, so two cells in one row with
    // blanks after them; a start past the end falls back to 0.
    endIndex = std::min(endIndex, last);
    const int count = std::max(0, endIndex - startIndex + 1);
    startIndex_ = startIndex;
    endIndex_ = endIndex;
    if (count == 0) renewRows(0, 0);
    else renewRows(count <= galleryColumns ? 1 : (count + galleryColumns - 1) / galleryColumns, galleryColumns);
    for (int index = startIndex; index <= endIndex; ++index) {
        const ObjectRef& record = arranged[static_cast<std::size_t>(index)];
        // A missing file still gets an enabled cell, only marked as not existing.
        const bool exists = fileAttributeExtension_::checkFileExist(record->stringValue(recordKeys::filePath)) == fileExistsAsFile;
        putCell(index - startIndex, std::make_unique<GalleryMatrixCell>(record, index, true, exists));
    }
    blankPositionsFrom(count);
    sizeToCells();
    emit matrixBuilt();
}

void GalleryMatrix::clearMatrix() {
    removeAllCells();
    selectedObject_.reset();
    sizeToCells();
    update();
}

void GalleryMatrix::updateSelectedCell() {
    selectedObject_.reset();
    // Unlike in the chapter grid, an index off the list is not clamped; it only clears
    // selectedObject_.
    if (selectedIndex_ < 0 || selectedIndex_ > lastIndex()) return;
    for (int position = 0; position < numberOfPositions(); ++position) {
        // Blank positions are GalleryMatrixCell too (makeBlankCell), so the cast holds.
        auto* cell = static_cast<GalleryMatrixCell*>(cellAt(position));
        if (!cell->isEnabled()) continue;
        const bool marked = cell->itemIndex() == selectedIndex_;
        cell->setIsSelected(marked);
        if (marked) selectedObject_ = cell->itemObject();
    }
}

void GalleryMatrix::setPageResultStatus() {
    if (!txtPageResult_) return;
    // The first and last shown numbers come from MatrixPage, and the total from the controller.
    const QString range = convertExtension_::convertToResultString(MatrixPage::firstShownNumber(startIndex_, endIndex_),
                                                                   MatrixPage::lastShownNumber(startIndex_, endIndex_), totalResults());
    // Set through the "text" property, so any widget that has one will do.
    txtPageResult_->setProperty("text", range);
}

void GalleryMatrix::changeButtonEnable() {
    if (btnPlay_) btnPlay_->setEnabled(totalResults() > 0 && selectedIndex_ >= 0);
    // Previous needs a page before this one, and next needs a record after endIndex_.
    if (btnPagePrev_) btnPagePrev_->setEnabled(startIndex_ > 0);
    if (btnPageNext_) btnPageNext_->setEnabled(endIndex_ < lastIndex());
}

void GalleryMatrix::changeMatrixPage(int tag) {
    // Tag 0 goes back and any other tag goes forward; the selection moves to that page's start so
    // that changeMatrix builds it.
    selectedIndex_ = tag == 0 ? MatrixPage::previousStartIndex(startIndex_, maxResults())
                              : MatrixPage::nextStartIndex(startIndex_, maxResults(), lastIndex());
    changeMatrix();
}

void GalleryMatrix::moveMatrixPage(int page) {
    // The selection jumps to the page's first index, and the page is rebuilt around it.
    selectedIndex_ = MatrixPage::startIndexOfPage(page, maxResults());
    changeMatrix();
}

void GalleryMatrix::selectMovedCell(MoveDirection direction, bool, bool) {
    switch (direction) {
    case MoveDirection::up: selectIndexCell(selectedIndex_ - galleryColumns); break;
    case MoveDirection::down: selectIndexCell(selectedIndex_ + galleryColumns); break;
    case MoveDirection::left: selectIndexCell(selectedIndex_ - 1); break;
    case MoveDirection::right: selectIndexCell(selectedIndex_ + 1); break;
    }
}

bool GalleryMatrix::selectIndexCell(int index) {
    if (index < 0 || index > lastIndex()) return false;
    selectedIndex_ = index;
    // Leaving the page rebuilds it around the new index: right from endIndex_ brings in the next
    // page, and up from the first row of a later page reaches the previous one.
    if (index < startIndex_ || index > endIndex_) {
        changeMatrix();
    } else {
        updateSelectedCell();
        // Within the page only the marks change; the buttons are left as they are.
        update();
    }
    return true;
}

void GalleryMatrix::keyPressEvent(QKeyEvent* event) {
    if (const std::optional<MoveDirection> direction = arrowKeyDirection(*event)) {
        selectMovedCell(*direction, false, false);
        event->accept();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (callbacks_.playItem) callbacks_.playItem();
        event->accept();
    } else {
        MatrixView::keyPressEvent(event);
    }
}

void GalleryMatrix::mousePressEvent(QMouseEvent* event) { handleMouseDown(event, false); }

void GalleryMatrix::mouseDoubleClickEvent(QMouseEvent* event) { handleMouseDown(event, true); }

// The press then goes on to the window, which is moved by dragging anywhere on it.
void GalleryMatrix::handleMouseDown(QMouseEvent* event, bool isDoubleClick) {
    if (event->button() == Qt::LeftButton) {
        const MatrixCell* cell = cellAt(positionAt(event->position().toPoint()));
        if (cell && cell->isEnabled() && cell->itemIndex() != selectedIndex_) selectIndexCell(cell->itemIndex());
        // Clicks on blanks leave the selection as it is; a double-click plays the selected item
        // wherever it lands.
        if (isDoubleClick && callbacks_.playItem) callbacks_.playItem();
    }
    event->ignore();
}

// Moves are ignored too, so a drag moves the window.
void GalleryMatrix::mouseMoveEvent(QMouseEvent* event) { event->ignore(); }

void GalleryMatrix::wheelEvent(QWheelEvent* event) {
    event->accept();
    // Applies the shared wheel rule, so wheel steps cross pages just as the arrow keys do.
    BoxSelectMatrixItem::moveMatrix(*this, wheelNotches_.addNotches(*event), event->modifiers());
}

}  // namespace cinebrook
