/*
 * Chapter grid over MatrixView. createMatrix pulls the list through the chapterList callback, lays
 * it out four to a row and places one cell per chapter. updateSelectedCell then clamps and marks
 * the selection, and changeButtonEnable sets the buttons. Arrow keys and clicks go through
 * selectIndexCell, which refuses indexes off the list. A change notification from the default
 * centre rebuilds the grid on the widget's own thread.
 */
#include "ChapterMatrix.h"

#include "ChapterMatrixCell.h"
#include "NotificationCenter.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>

#include <algorithm>

namespace cinebrook {

ChapterMatrix::ChapterMatrix(QWidget* parent) : MatrixView(parent) {
    setCellSize(calcCellSize());
    chapterObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        "itemChapterDidChanged", nullptr, [this](const platform::Notification&) {
            // The notification may arrive on another thread; the rebuild is then queued so it runs
            // on the widget's thread.
            if (QThread::currentThread() == thread()) itemChapterDidChanged();
            else QMetaObject::invokeMethod(this, &ChapterMatrix::itemChapterDidChanged, Qt::QueuedConnection);
        });
}

// The observer's callback captures this, so its token is handed back here.
ChapterMatrix::~ChapterMatrix() { platform::NotificationCenter::defaultCenter().removeObserver(chapterObserver_); }

void ChapterMatrix::setControls(QAbstractButton* btnPlay, QAbstractButton* btnAdd, QAbstractButton* btnRemove,
                                QAbstractButton* btnGear) {
    btnPlay_ = btnPlay;
    btnAdd_ = btnAdd;
    btnRemove_ = btnRemove;
    btnGear_ = btnGear;
    for (QAbstractButton* button : {btnPlay, btnAdd, btnRemove, btnGear})
        if (button) button->setFocusPolicy(Qt::NoFocus);
    if (btnPlay) btnPlay->setShortcut(QKeySequence(Qt::Key_Space));
    changeButtonEnable();
}

// Square cells, four to a row, filling the width.
QSizeF ChapterMatrix::calcCellSize() const {
    // Four cells and three gaps of cellPaddingWidth exactly fill the content width; the height is
    // the same value.
    const qreal side = (contentSize().width() - (chapterColumns - 1) * cellPaddingWidth) / static_cast<qreal>(chapterColumns);
    return {side, side};
}

std::unique_ptr<MatrixCell> ChapterMatrix::makeBlankCell() const {
    // Blank filler: no entry, index -1, disabled and not existing, so selection passes it by.
    return std::make_unique<ChapterMatrixCell>(std::nullopt, -1, false, false);
}

void ChapterMatrix::contentResized() {
    setCellSize(calcCellSize());
    sizeToCells();
    update();
}

void ChapterMatrix::changeMatrix() {
    createMatrix(0);
    updateSelectedCell();
    changeButtonEnable();
    update();
}

void ChapterMatrix::itemChapterDidChanged() {
    // Rebuilds from startIndex_, which only ever holds 0 here, so every chapter is built again.
    createMatrix(startIndex_);
    updateSelectedCell();
    changeButtonEnable();
    update();
}

void ChapterMatrix::createMatrix(int startIndex) {
    // Without a callback the list is empty.
    chapters_ = callbacks_.chapterList ? callbacks_.chapterList() : std::vector<ChapterListEntry>();
    const int last = lastIndex();
    if (last < startIndex) startIndex = 0;
    const int count = std::max(0, last - startIndex + 1);
    startIndex_ = startIndex;
    endIndex_ = last;
    if (count == 0) renewRows(0, 0);
    else renewRows(count <= chapterColumns ? 1 : (count + chapterColumns - 1) / chapterColumns, chapterColumns);
    for (int index = startIndex; index <= last; ++index)
        putCell(index - startIndex, std::make_unique<ChapterMatrixCell>(chapters_[static_cast<std::size_t>(index)], index, true, true));
    blankPositionsFrom(count);
    sizeToCells();
    emit matrixBuilt();
}

void ChapterMatrix::clearMatrix() {
    removeAllCells();
    selectedObject_.reset();
    sizeToCells();
    update();
}

void ChapterMatrix::updateSelectedCell() {
    if (selectedIndex_ < 0) selectedIndex_ = 0;
    // With no chapters the first clamp gives 0 and the second -1, which clears the selection and
    // skips the marking.
    if (selectedIndex_ > lastIndex()) selectedIndex_ = lastIndex();
    selectedObject_.reset();
    if (selectedIndex_ < 0) return;
    for (int position = 0; position < numberOfPositions(); ++position) {
        auto* cell = static_cast<ChapterMatrixCell*>(cellAt(position));
        // Blanks also come from makeBlankCell as ChapterMatrixCell, so the cast holds; being
        // disabled, they are skipped.
        if (!cell->isEnabled()) continue;
        const bool marked = cell->itemIndex() == selectedIndex_;
        cell->setIsSelected(marked);
        if (!marked) continue;
        selectedObject_ = cell->itemObject();
        // Scrolls to the marked cell's row.
        adjustScrollPosition(position / chapterColumns);
    }
}

void ChapterMatrix::changeButtonEnable() {
    // Play and Remove need a selected chapter; Add and the gear follow canCreateChapter and stay
    // off without that callback.
    const bool hasSelection = !chapters_.empty() && selectedIndex_ >= 0;
    const bool canCreate = callbacks_.canCreateChapter && callbacks_.canCreateChapter();
    if (btnPlay_) btnPlay_->setEnabled(hasSelection);
    if (btnRemove_) btnRemove_->setEnabled(hasSelection);
    if (btnAdd_) btnAdd_->setEnabled(canCreate);
    if (btnGear_) btnGear_->setEnabled(canCreate);
}

void ChapterMatrix::selectMovedCell(MoveDirection direction, bool, bool) {
    switch (direction) {
    // Steps off the list are refused: from index 2, up asks for -2 and nothing changes.
    case MoveDirection::up: selectIndexCell(selectedIndex_ - chapterColumns); break;
    case MoveDirection::down: selectIndexCell(selectedIndex_ + chapterColumns); break;
    case MoveDirection::left: selectIndexCell(selectedIndex_ - 1); break;
    case MoveDirection::right: selectIndexCell(selectedIndex_ + 1); break;
    }
}

bool ChapterMatrix::selectIndexCell(int index) {
    if (index < 0 || index > lastIndex()) return false;
    selectedIndex_ = index;
    if (index >= startIndex_ && index <= endIndex_) {
        updateSelectedCell();
        changeButtonEnable();
        update();
    }
    return true;
}

void ChapterMatrix::keyPressEvent(QKeyEvent* event) {
    if (const std::optional<MoveDirection> direction = arrowKeyDirection(*event)) {
        selectMovedCell(*direction, false, false);
        event->accept();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (callbacks_.playItemChapter) callbacks_.playItemChapter();
        event->accept();
    } else {
        MatrixView::keyPressEvent(event);
    }
}

void ChapterMatrix::mousePressEvent(QMouseEvent* event) { handleMouseDown(event, false); }

void ChapterMatrix::mouseDoubleClickEvent(QMouseEvent* event) { handleMouseDown(event, true); }

// The press then goes on to the window, which is moved by dragging anywhere on it.
void ChapterMatrix::handleMouseDown(QMouseEvent* event, bool isDoubleClick) {
    if (event->button() == Qt::LeftButton) {
        const MatrixCell* cell = cellAt(positionAt(event->position().toPoint()));
        // A blank or the already selected cell leaves the selection as it is; a double-click calls
        // play for the selected chapter wherever it lands.
        if (cell && cell->isEnabled() && cell->itemIndex() != selectedIndex_) selectIndexCell(cell->itemIndex());
        if (isDoubleClick && callbacks_.playItemChapter) callbacks_.playItemChapter();
    }
    event->ignore();
}

// Moves are ignored too, so a drag that starts on the grid moves the window.
void ChapterMatrix::mouseMoveEvent(QMouseEvent* event) { event->ignore(); }

}  // namespace cinebrook
