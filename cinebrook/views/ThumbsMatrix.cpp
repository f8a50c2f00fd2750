/*
 * Keeps one page of the controller's arranged records on screen and sends every input through the
 * controller's selection. Controller signals, preference observers and the item-info notification
 * all end in changeMatrix, which picks the page with MatrixPage, rebuilds cells through
 * createMatrix only when the arrangement or the page changed, then redoes marks, label and
 * buttons. Clicks, keys and page buttons set pointedIndex_ and isPointedCell_ where they pick an
 * item, then call setControllerSelection, so the refresh that follows pages to that item rather
 * than to the first selected one. Drops are queued and imported from a short single-shot timer.
 */
#include "ThumbsMatrix.h"

#include "ArrayController.h"
#include "ConvertExtension.h"
#include "FileAttributeExtension.h"
#include "FilelistPasteboard.h"
#include "ItemToolTip.h"
#include "MatrixPage.h"
#include "NotificationCenter.h"
#include "RecordKeys.h"
#include "ThumbsMatrixCell.h"
#include "UserDefaultsExtension.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QThread>

#include <algorithm>
#include <set>

namespace cinebrook {

namespace prefs = userDefaultsExtension_;

namespace {

// Values of the main tab index preference for the table and the grid tabs; any other tab leaves
// the page buttons as they are.
constexpr int tabViewMainTable = 0;
constexpr int tabViewMainGrid = 1;
// The checkFileExist result that counts a record's file as present; any other result gives the
// cell false for its existence flag.
constexpr int fileExistsAsFile = 1;

// Ceiling division, with one row at or below a row's worth: 10 items in 4 columns give (10 + 3) /
// 4 = 3 rows. Zero items also give 1, so callers with an empty page pass zero rows themselves.
int rowsFor(int items, int columns) { return items <= columns ? 1 : (items + columns - 1) / columns; }

}  // namespace

ThumbsMatrix::ThumbsMatrix(ArrayController& filelistArrayController, QWidget* parent)
    : MatrixView(parent), filelistArrayController_(filelistArrayController) {
    // Sized from the width the grid has now; contentResized repeats this for later widths.
    setCellSize(calcCellSize(maxCols()));
    setAcceptDrops(true);
    // The right button opens the item menu from its press; no second menu on its release.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Single-shot and restarted by each drop, so drops that come within the delay are imported in
    // one run.
    dropImportTimer_.setSingleShot(true);
    dropImportTimer_.setInterval(dropImportDelayMilliseconds);
    connect(&dropImportTimer_, &QTimer::timeout, this, &ThumbsMatrix::importDroppedFiles);
    observe();
    // The controller arranged its records before the grid was made and announces nothing
    // until the next change: the first page is built now.
    isChangedArray_ = true;
    changeMatrix();
}

// The notification centre holds a callback that captures this, so its token is removed here; the
// Qt connections made with this as context end with the object.
ThumbsMatrix::~ThumbsMatrix() { platform::NotificationCenter::defaultCenter().removeObserver(itemInfoObserver_); }

// The controller announces a selection only when it differs, so a re-arrangement (a new
// filter, a deletion) refreshes here too.
void ThumbsMatrix::observe() {
    connect(&filelistArrayController_, &ArrayController::selectionChanged, this, [this] {
        // Counted before refreshing, so setControllerSelection can tell whether the controller
        // answered its call.
        ++selectionNotices_;
        changeMatrix();
    });
    connect(&filelistArrayController_, &ArrayController::arrangedObjectsChanged, this, [this] {
        isChangedArray_ = true;
        changeMatrix();
    });
    maxResultsObserver_ = std::make_unique<PreferenceObserver>(maxResultsTypeKey, this, [this] {
        // A new page size moves the page bounds, so the page is built again even when the
        // selection stays.
        isChangedArray_ = true;
        changeMatrix();
    });
    // The tab decides only whether the page buttons are live; the page itself does not change.
    tabViewMainIndexObserver_ = std::make_unique<PreferenceObserver>(tabViewMainIndexKey, this, [this] { changePageButtonEnable(); });
    itemInfoObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        "itemInfoDidChanged", nullptr, [this](const platform::Notification&) {
            // The notification may be posted from another thread; from there the rebuild is queued
            // to the thread the grid lives in.
            if (QThread::currentThread() == thread()) itemInfoDidChanged();
            else QMetaObject::invokeMethod(this, &ThumbsMatrix::itemInfoDidChanged, Qt::QueuedConnection);
        });
}

void ThumbsMatrix::setPageControls(QWidget* txtPageResult, QAbstractButton* btnPagePrev, QAbstractButton* btnPageNext) {
    txtPageResult_ = txtPageResult;
    btnPagePrev_ = btnPagePrev;
    btnPageNext_ = btnPageNext;
    // Fills the new label and buttons from the page already shown, before any refresh.
    setPageResultStatus();
    changePageButtonEnable();
}

int ThumbsMatrix::totalResults() const { return static_cast<int>(filelistArrayController_.arrangedObjects().size()); }

int ThumbsMatrix::maxResults() const {
    const int pageSize = prefs::defaultMaxResults();
    // A page size of zero or less puts every arranged item on one page.
    return pageSize > 0 ? pageSize : totalResults();
}

int ThumbsMatrix::maxCols() const {
    const qreal side = prefs::defaultMainMatrixCellSize();
    // n cells and n - 1 gaps fit when n * side + (n - 1) * padding <= width, hence (width +
    // padding) / (side + padding): width 700, side 160 and padding 10 give 710 / 170 = 4 columns.
    // Never fewer than one, even below one cell's width.
    return std::max(1, static_cast<int>((contentSize().width() + cellPaddingWidth) / (side + cellPaddingWidth)));
}

QSizeF ThumbsMatrix::calcCellSize(int columns) const {
    const int cols = std::max(1, columns);
    // The columns share the width less their gaps, so cells widen to fill the row while their
    // height stays the preferred side: 4 columns in 700 with padding 10 are (700 - 30) / 4 = 167.5
    // wide.
    return {(contentSize().width() - (cols - 1) * cellPaddingWidth) / static_cast<qreal>(cols), prefs::defaultMainMatrixCellSize()};
}

std::unique_ptr<MatrixCell> ThumbsMatrix::makeBlankCell() const {
    // No record, item index -1, and false for both flags that item cells get as true and as the
    // file's existence.
    return std::make_unique<ThumbsMatrixCell>(nullptr, -1, false, false);
}

void ThumbsMatrix::changeMatrix() {
    // After a click, key or page move the page follows the item picked; otherwise it follows the
    // first selected index, 0 when nothing is selected, and that index becomes the pointed one.
    // Shift-clicking 20 with 3 selected shows the page of 20, not of 3.
    if (isPointedCell_) {
        selectedIndex_ = pointedIndex_;
    } else {
        const std::vector<int> selection = filelistArrayController_.selectionIndexes();
        selectedIndex_ = selection.empty() ? 0 : selection.front();
        pointedIndex_ = selectedIndex_;
    }
    // Cleared at once, so a later refresh from the controller alone goes back to following the
    // selection.
    isPointedCell_ = false;
    const MatrixPage page = MatrixPage::forIndex(selectedIndex_, maxResults(), totalResults(), startIndex_);
    // When neither changed the cells stay and only their marks are redone below.
    if (isChangedArray_ || page.isChangedPage) {
        createMatrix(page.startIndex, page.endIndex);
        isChangedArray_ = false;
    }
    updateSelectedCell();
    setPageResultStatus();
    changePageButtonEnable();
    update();
}

void ThumbsMatrix::createMatrix(int startIndex, int endIndex) {
    const auto& arranged = filelistArrayController_.arrangedObjects();
    const int last = static_cast<int>(arranged.size()) - 1;
    // A start past the last item, as after a deletion shortened the list, goes back to the first
    // page; the end is cut to the last item. With 25 items and a page of 20 to 29 the page is 20
    // to 24, five cells; an empty list leaves start 0, end -1 and count 0.
    if (last < startIndex) startIndex = 0;
    endIndex = std::min(endIndex, last);
    const int count = std::max(0, endIndex - startIndex + 1);
    const int columns = count == 0 ? 0 : maxCols();
    startIndex_ = startIndex;
    // The clamped bounds are stored, so label, buttons, moves and selectAll see only items that
    // exist.
    endIndex_ = endIndex;
    renewRows(count == 0 ? 0 : rowsFor(count, columns), columns);
    for (int index = startIndex; index <= endIndex; ++index) {
        const ObjectRef& record = arranged[static_cast<std::size_t>(index)];
        // The file's existence is checked afresh for each record on every build.
        const bool exists = fileAttributeExtension_::checkFileExist(record->stringValue(recordKeys::filePath)) == fileExistsAsFile;
        auto cell = std::make_unique<ThumbsMatrixCell>(record, index, true, exists);
        cell->setToolTip(itemToolTip::toolTipText(*record));
        // Positions count from the page start, so item 23 on a page from 20 sits at position 3.
        putCell(index - startIndex, std::move(cell));
    }
    blankPositionsFrom(count);
    sizeToCells();
    emit matrixBuilt();
}

void ThumbsMatrix::retileMatrix() {
    // Works from the stored range alone; the arranged records are not read again.
    const int count = std::max(0, endIndex_ - startIndex_ + 1);
    const int columns = maxCols();
    if (count == 0) {
        renewRows(0, 0);  // no items, no positions
    } else if (columns != numberOfColumns()) {
        renewRows(rowsFor(count, columns), columns);
        blankPositionsFrom(count);
    }
    sizeToCells();
    update();
}

void ThumbsMatrix::contentResized() {
    // The cell width follows every width change, while retileMatrix re-rows only when the column
    // count moves.
    setCellSize(calcCellSize(maxCols()));
    sizeToCells();
    retileMatrix();
}

void ThumbsMatrix::changeCellSize() {
    setCellSize(calcCellSize(maxCols()));
    retileMatrix();
    // Marks again so the pointed item, whose row may have moved, is scrolled back into view.
    updateSelectedCell();
}

void ThumbsMatrix::itemInfoDidChanged() {
    // Same bounds, fresh cells: tooltips and existence follow the changed records, while the page
    // is not chosen again.
    createMatrix(startIndex_, endIndex_);
    updateSelectedCell();
    update();
}

void ThumbsMatrix::updateSelectedCell() {
    const std::vector<int> selection = filelistArrayController_.selectionIndexes();
    const int columns = numberOfColumns();
    for (int position = 0; position < numberOfPositions(); ++position) {
        MatrixCell* cell = cellAt(position);
        if (!cell->isEnabled()) continue;
        // binary_search takes the selection indexes as ascending.
        cell->setIsSelected(std::binary_search(selection.begin(), selection.end(), cell->itemIndex()));
        // Rows count from the page's first position: the pointed item at position 9 with 4 columns
        // is in row 2.
        if (pointedIndex_ >= 0 && cell->itemIndex() == pointedIndex_ && columns > 0) adjustScrollPosition(position / columns);
    }
}

void ThumbsMatrix::setPageResultStatus() {
    if (!txtPageResult_) return;
    const QString range = convertExtension_::convertToResultString(MatrixPage::firstShownNumber(startIndex_, endIndex_),
                                                                   MatrixPage::lastShownNumber(startIndex_, endIndex_), totalResults());
    // Any widget with a "text" property can show the range.
    txtPageResult_->setProperty("text", range);
}

void ThumbsMatrix::changePageButtonEnable() {
    const int tab = prefs::defaultIntValue(tabViewMainIndexKey);
    if (tab != tabViewMainTable && tab != tabViewMainGrid) return;
    // In the table tab both buttons are off; in the grid, previous needs a page not starting at 0
    // and next one ending before the last item.
    const bool gridShown = tab == tabViewMainGrid;
    if (btnPagePrev_) btnPagePrev_->setEnabled(gridShown && startIndex_ > 0);
    if (btnPageNext_) btnPageNext_->setEnabled(gridShown && endIndex_ < lastIndex());
}

void ThumbsMatrix::changeMatrixPage(int tag) {
    const int start = tag == 0 ? MatrixPage::previousStartIndex(startIndex_, maxResults())
                               : MatrixPage::nextStartIndex(startIndex_, maxResults(), lastIndex());
    // Selecting the new page's first item moves the page, since changeMatrix follows the
    // selection.
    setControllerSelection({start});
}

void ThumbsMatrix::moveMatrixPage(int page) { setControllerSelection({MatrixPage::startIndexOfPage(page, maxResults())}); }

void ThumbsMatrix::selectAll() {
    std::vector<int> indexes;
    // An empty page, start 0 and end -1, gives an empty selection.
    for (int index = startIndex_; index <= endIndex_; ++index) indexes.push_back(index);
    setControllerSelection(indexes);
}

// The refresh follows the controller's notification; a selection that stays as it was is
// announced by nobody, so the grid refreshes itself then.
void ThumbsMatrix::setControllerSelection(const std::vector<int>& indexes) {
    const std::uint64_t seen = selectionNotices_;
    filelistArrayController_.setSelectionIndexes(indexes);
    // When the controller announced during the call, the counter moved and changeMatrix already
    // ran; otherwise, as for an unchanged selection, it runs here, so each call refreshes once.
    if (selectionNotices_ == seen) changeMatrix();
}

// Up and down keep the column, continuing on the neighbouring page's last or first row as the
// shown page's rows are laid out; left and right run through the items in order.
void ThumbsMatrix::selectMovedCell(MoveDirection direction, bool isShift, bool isCmd) {
    const int count = endIndex_ - startIndex_ + 1;
    if (totalResults() == 0 || count <= 0) return;
    const int columns = maxCols();
    const int pointed = pointedIndex_;
    // Items in a short last row, 0 when the rows are full.
    const int shortRow = count % columns;
    // One-based column of the pointed item on the page, kept non-negative by the second modulo.
    const int column = ((pointed - startIndex_) % columns + columns) % columns + 1;
    // How far the neighbouring page's row sits from a plain column step. Page 10 to 19 in 4
    // columns has shortRow 2: up from 13 (column 4) gives 9, turned by -2 to 7, the previous
    // page's item in column 4; down from 18 (column 1) gives 22, turned by 2 to 20. Full rows give
    // a turn of 0.
    const int turn = shortRow < column ? -shortRow : columns - shortRow;
    int target = pointed;
    switch (direction) {
    case MoveDirection::up:
        target = pointed - columns;
        if (target < startIndex_) target += turn;
        break;
    case MoveDirection::down:
        target = pointed + columns;
        if (target > endIndex_) target -= turn;
        break;
    case MoveDirection::left: target = pointed - 1; break;
    case MoveDirection::right: target = pointed + 1; break;
    }
    // A target outside all items is ignored, so moving past the first or last item does nothing.
    selectIndexCell(target, isShift, isCmd);
}

bool ThumbsMatrix::selectIndexCell(int index, bool isShift, bool isCmd) {
    if (index < 0 || index > lastIndex()) return false;
    // Set before selecting, so the refresh pages to the target.
    isPointedCell_ = true;
    changeSelectionIndexes(index, isShift, isCmd);
    return true;
}

void ThumbsMatrix::changeSelectionIndexes(int index, bool isShift, bool isCmd) {
    pointedIndex_ = index;
    if (!isShift && !isCmd) {
        setControllerSelection({index});
        return;
    }
    const std::vector<int> current = filelistArrayController_.selectionIndexes();
    std::set<int> selection(current.begin(), current.end());
    if (isShift) {
        // Shift adds the run from the selection's nearer end to the item and keeps the rest: with
        // 5 and 8 selected, Shift on 2 adds 2 to 4, on 12 adds 9 to 12, on 6 adds 6. An empty
        // selection takes the item alone.
        if (selection.empty()) {
            selection.insert(index);
        } else {
            const int first = *selection.begin();
            const int last = *selection.rbegin();
            const auto addRange = [&selection](int from, int to) {
                for (int at = from; at <= to; ++at) selection.insert(at);
            };
            if (index < first) addRange(index, first - 1);
            else if (index > last) addRange(last + 1, index);
            else addRange(first + 1, index);
        }
    }
    // Ctrl toggles the item after any Shift range: Shift and Ctrl on 12 with 5 and 8 selected
    // leave 5, 8, 9, 10 and 11.
    if (isCmd && !selection.erase(index)) selection.insert(index);
    // The set hands the controller ascending, unique indexes.
    setControllerSelection({selection.begin(), selection.end()});
}

void ThumbsMatrix::keyPressEvent(QKeyEvent* event) {
    const std::optional<MoveDirection> direction = arrowKeyDirection(*event);
    if (!direction) {
        MatrixView::keyPressEvent(event);
        return;
    }
    // Ctrl plays the Cmd role here and in the mouse handlers.
    selectMovedCell(*direction, event->modifiers().testFlag(Qt::ShiftModifier), event->modifiers().testFlag(Qt::ControlModifier));
    event->accept();
}

void ThumbsMatrix::mousePressEvent(QMouseEvent* event) { handleMouseDown(event, false); }

void ThumbsMatrix::mouseDoubleClickEvent(QMouseEvent* event) { handleMouseDown(event, true); }

// A plain click changes nothing until the button comes up, so that a drag can start from an
// item without selecting it; Shift and Ctrl clicks and the right button act at once.
void ThumbsMatrix::handleMouseDown(QMouseEvent* event, bool isDoubleClick) {
    event->accept();
    // Cleared on each press; set only when the press itself changes the selection or a drag
    // starts, which tells the release to select nothing.
    isChangedIndex_ = false;
    dragStartPoint_.reset();
    const QPoint point = event->position().toPoint();
    const MatrixCell* cell = cellAt(positionAt(point));
    if (!cell || !cell->isEnabled()) return;
    const int index = cell->itemIndex();
    const bool isShift = event->modifiers().testFlag(Qt::ShiftModifier);
    const bool isCmd = event->modifiers().testFlag(Qt::ControlModifier);
    const bool isContextRequest = event->button() == Qt::RightButton;
    const bool isLeft = event->button() == Qt::LeftButton;
    const auto change = [&](bool shift, bool cmd) {
        isPointedCell_ = true;
        isChangedIndex_ = true;
        changeSelectionIndexes(index, shift, cmd);
    };
    if (isContextRequest) {
        const std::vector<int> selection = filelistArrayController_.selectionIndexes();
        // A right click on an unselected item replaces a single selection but is added to a larger
        // one; on a selected item it keeps the selection, so the menu acts on all of it.
        if (!std::binary_search(selection.begin(), selection.end(), index)) change(false, selection.size() > 1);
    } else if (isLeft && isShift) {
        change(true, isCmd);
    } else if (isLeft && isCmd) {
        change(false, true);
    }
    // Only the left button can begin a drag.
    if (isLeft) dragStartPoint_ = point;
    // Runs on the double-click's press; the first click's release has already selected the item by
    // then.
    if (isLeft && isDoubleClick && callbacks_.playItem) callbacks_.playItem();
    // Opened after the selection changed; popup does not wait for the menu to close.
    if (isContextRequest && cmFilelist_) cmFilelist_->popup(event->globalPosition().toPoint());
}

void ThumbsMatrix::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    dragStartPoint_.reset();
    if (event->button() != Qt::LeftButton) return;
    const MatrixCell* cell = cellAt(positionAt(event->position().toPoint()));
    if (cell && cell->isEnabled() && !isChangedIndex_) {
        const int index = cell->itemIndex();
        // Clicking the pointed item again lets the refresh follow the first selected index
        // instead.
        if (index != pointedIndex_) isPointedCell_ = true;
        changeSelectionIndexes(index, event->modifiers().testFlag(Qt::ShiftModifier),
                               event->modifiers().testFlag(Qt::ControlModifier));
    }
    isChangedIndex_ = false;
}

void ThumbsMatrix::mouseMoveEvent(QMouseEvent* event) {
    if (!dragStartPoint_ || !event->buttons().testFlag(Qt::LeftButton)) return;
    // Measured from the press, against the platform's drag distance.
    if ((event->position().toPoint() - *dragStartPoint_).manhattanLength() < QApplication::startDragDistance()) return;
    // The drag carries the item under the press, not the one under the pointer now.
    const int position = positionAt(*dragStartPoint_);
    dragStartPoint_.reset();
    isChangedIndex_ = true;  // the drag ends the click: its release selects nothing
    startDrag(position);
}

std::vector<ThumbsMatrix::ObjectRef> ThumbsMatrix::dragItems(int position) const {
    const auto* cell = dynamic_cast<const ThumbsMatrixCell*>(cellAt(position));
    if (!cell || !cell->drawsItem()) return {};
    const std::vector<int> selection = filelistArrayController_.selectionIndexes();
    if (std::binary_search(selection.begin(), selection.end(), cell->itemIndex())) return filelistArrayController_.selectedObjects();
    return {cell->itemObject()};
}

// Other applications and the playlists get links only: the files stay where they are.
void ThumbsMatrix::startDrag(int position) {
    const std::vector<ObjectRef> items = dragItems(position);
    QMimeData* data = filelistPasteboard::mimeDataForItems(items);
    if (!data) return;
    // Parented to the grid; QDrag owns the mime data, and exec returns once the drag ends.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // The badge is built for the item count and held at its centre.
    const QImage badge = filelistPasteboard::dragImage(static_cast<int>(items.size()));
    drag->setPixmap(QPixmap::fromImage(badge));
    drag->setHotSpot(QPoint(badge.width() / 2, badge.height() / 2));
    drag->exec(Qt::LinkAction, Qt::LinkAction);
}

bool ThumbsMatrix::acceptsDrop(const QMimeData* data, const QObject* source) const {
    // Drags started from this grid are refused, so items dragged out and back import nothing.
    return data && source != this && data->hasFormat(filelistPasteboard::fileNamesType);
}

bool ThumbsMatrix::performDrop(const QMimeData* data, const QObject* source) {
    if (!data || source == this) return false;
    // Another source without file names is still reported as taken, with nothing imported.
    if (!data->hasFormat(filelistPasteboard::fileNamesType)) return true;
    const QStringList paths = filelistPasteboard::droppedFilePaths(data);
    if (!paths.isEmpty()) {
        // Queued with the timer restarted, so the import runs after the drop has returned to its
        // source.
        droppedPaths_.push_back(paths);
        dropImportTimer_.start();
    }
    return true;
}

void ThumbsMatrix::importDroppedFiles() {
    // Taken out and emptied before the callbacks run, so drops arriving during an import queue for
    // the next run; with no callback set the drops are discarded.
    const std::vector<QStringList> drops = std::move(droppedPaths_);
    droppedPaths_.clear();
    if (!callbacks_.importItemWithFilePaths) return;
    for (const QStringList& paths : drops) callbacks_.importItemWithFilePaths(paths);
}

void ThumbsMatrix::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsDrop(event->mimeData(), event->source())) {
        // The drop is shown as a copy whatever the source offered.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ThumbsMatrix::dragMoveEvent(QDragMoveEvent* event) {
    // Checked again at each move, with the same rule as on entry.
    if (acceptsDrop(event->mimeData(), event->source())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ThumbsMatrix::dropEvent(QDropEvent* event) {
    if (performDrop(event->mimeData(), event->source())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace cinebrook
