/*
 * Shows the filelist table and keeps it in step with the shared array controller. Selection flows
 * both ways through slots guarded by one syncingSelection_ flag, header clicks sort the
 * controller, and the header indicator is redrawn from the controller's descriptors. Column
 * layout, visibility and sort order are restored in awakeFromNib and saved when the enclosing
 * window gets a Close event, which an event filter that follows the view into whatever window
 * holds it catches. Row height comes from the slider plus growth for a larger font, and key and
 * mouse handling keep the current row inside the selection. File drops from elsewhere are accepted
 * only between rows and are passed on after a short delay as filesDropped.
 */
#include "FilelistTableView.h"

#include "ArrayController.h"
#include "CMFilelistHeader.h"
#include "FilelistPasteboard.h"
#include "FilelistTableModel.h"
#include "ItemDescTextCell.h"
#include "NotificationCenter.h"
#include "PreferenceDefaults.h"
#include "PreferenceObserver.h"
#include "RecordKeys.h"
#include "RoundImageCell.h"
#include "TableColumnExtension.h"
#include "TableColumnManager.h"
#include "ThumbnailDecodeCache.h"
#include "UserDefaultsExtension.h"
#include "UserDefaultsWindowState.h"

#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QSlider>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <set>

namespace cinebrook {

namespace prefs = userDefaultsExtension_;

namespace {

// Short name for the pasteboard's file-names MIME type, which the drag checks test for.
const QString& fileNamesType = filelistPasteboard::fileNamesType;

// Lets the drag end before the import's alerts and progress window show.
constexpr int dropHandOffMilliseconds = 100;

}  // namespace

FilelistTableView::FilelistTableView(ArrayController& filelistArrayController, QSlider* sliderRowHeight, QWidget* parent)
    : QTableView(parent), filelistArrayController_(filelistArrayController),
      model_(new FilelistTableModel(filelistArrayController, this)) {
    awakeFromNib(sliderRowHeight);
}

FilelistTableView::~FilelistTableView() {
    // The observer holds a lambda that captures this, so it is removed before the view goes, and
    // the window filter is removed likewise.
    platform::NotificationCenter::defaultCenter().removeObserver(itemInfoObserver_);
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
}

void FilelistTableView::awakeFromNib(QSlider* sliderRowHeight) {
    setModel(model_);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setEditTriggers(NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);  // long paths keep their start and their file name
    setShowGrid(false);
    verticalHeader()->hide();
    // Row heights are set for the whole table through the default section size; a minimum of 1
    // lets small heights apply.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);

    // The stored height drives both the slider and the rows. The slider's valueChanged is
    // connected only afterwards, so setting it here does not call changeRowHeight a second time.
    const float rowHeight = prefs::defaultFloatValue(rowHeightKey);
    if (sliderRowHeight) sliderRowHeight->setValue(static_cast<int>(std::lround(rowHeight)));
    changeRowHeight(rowHeight);
    fontSizeObserver_ = std::make_unique<PreferenceObserver>(fontSizeKey, this, [this] { listFontSizeChanged(); });
    if (sliderRowHeight)
        connect(sliderRowHeight, &QSlider::valueChanged, this, [this](int value) { changeRowHeight(static_cast<float>(value)); });

    // Delegates are bound to logical column numbers looked up by identifier, so moving columns in
    // the header does not detach them.
    setItemDelegateForColumn(FilelistTableModel::columnOf(QStringLiteral("image")), new RoundImageCell(this));
    // The picture cells draw a placeholder until their thumbnail is decoded.
    connect(&ThumbnailDecodeCache::shared(), &ThumbnailDecodeCache::pictureArrived, viewport(), qOverload<>(&QWidget::update));
    setItemDelegateForColumn(FilelistTableModel::columnOf(QStringLiteral("description")), new ItemDescTextCell(this));
    // Double-clicking a row emits playItemRequested; the table itself starts nothing.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit playItemRequested();
    });

    QHeaderView* header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setFirstSectionMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(true);  // no gap, and no scroll bar, beside the last column
    // Order matters: the default widths come first, the saved state then overrides them, and only
    // after that is the column manager created, so its home positions are the restored ones.
    setDefaultColumnWidths();
    prefs::setTableColumnState(header, columnStateKey);
    if (!tcm_) tcm_ = std::make_unique<TableColumnManager>(*header);  // home positions as just restored
    tableColumnExtension_::showTableColumns(
        *tcm_, {recordKeys::fileTypeName, recordKeys::addDate, recordKeys::uniqueId}, columnStateKey);
    // The saved sort order is put on the controller before the indicator is drawn from it.
    prefs::setArrayControllerSortDescriptor(filelistArrayController_, sortDescriptorKey);
    showSortIndicator();
    connect(header, &QHeaderView::sectionClicked, this, &FilelistTableView::headerClicked);

    cmFilelistHeader_ = new CMFilelistHeader(*this, this);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint& point) { cmFilelistHeader_->popup(header->mapToGlobal(point)); });

    watchWindow();
    // The notification may arrive on another thread; the model is reloaded only on the view's own
    // thread, through a queued call when needed.
    itemInfoObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        "itemInfoDidChanged", nullptr, [this](const platform::Notification&) {
            if (QThread::currentThread() == thread()) itemInfoDidChanged();
            else QMetaObject::invokeMethod(this, &FilelistTableView::itemInfoDidChanged, Qt::QueuedConnection);
        });

    // Two slots share one signal: the first pushes the rows to the controller, and the second may
    // move the current index without changing the selection.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &FilelistTableView::pushSelectionToController);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &FilelistTableView::keepCurrentInSelection);
    connect(&filelistArrayController_, &ArrayController::selectionChanged, this, &FilelistTableView::followControllerSelection);
    // After a rearrangement the row numbers refer to other records, so the selection is read again
    // from the controller, and the indicator follows any new sort.
    connect(&filelistArrayController_, &ArrayController::arrangedObjectsChanged, this, [this] {
        pullSelectionFromController();
        showSortIndicator();
    });
    // The first selection comes from the controller, not the other way round.
    pullSelectionFromController();

    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(DragDrop);
    setDropIndicatorShown(true);
}

void FilelistTableView::setDefaultColumnWidths() {
    const struct {
        const char* identifier;
        int width;
    } widths[] = {{"fileIcon", 24},  {"image", 80},     {"description", 200}, {"filePath", 210},    {"playTime", 60},
                  {"fileSize", 70},  {"fileDate", 130}, {"fileTypeName", 80}, {"uniqueId", 80},     {"addDate", 130}};
    // Widths are keyed by identifier and resolved to logical indexes, so the list does not depend
    // on the order of the columns.
    for (const auto& column : widths)
        horizontalHeader()->resizeSection(FilelistTableModel::columnOf(QString::fromLatin1(column.identifier)), column.width);
}

void FilelistTableView::changeRowHeight(float height) {
    chosenRowHeight_ = height;
    applyRowHeight();
    // After a height change, the selection may have moved out of view. The current row is brought
    // back into view, or the last selected row when the current row is not selected.
    const std::vector<int> rows = selectedRows();
    if (rows.empty()) return;
    const QModelIndex current = currentIndex();
    const int row = current.isValid() && selectionModel()->isRowSelected(current.row()) ? current.row() : rows.back();
    // The logical index of the leftmost visible column, so the scroll is only vertical; the -1
    // given for an empty header is raised to 0.
    const int column = horizontalHeader()->logicalIndexAt(0);
    scrollTo(model_->index(row, std::max(column, 0)));
}

// Only growing: a smaller size keeps the chosen height, whose lines then fit all the more.
void FilelistTableView::applyRowHeight() {
    // Growth is the extra height the description lines need at the current font size over the
    // registered default. Example: a chosen height of 40, with lines of 30 by default and 36 now,
    // gives rows of 46; a smaller font still gives 40.
    const qreal defaultSize = registeredPreferenceDefaults().at(fontSizeKey.toStdString()).toReal();
    const qreal growth = ItemDescTextCell::linesHeight(prefs::defaultFloatValue(fontSizeKey)) - ItemDescTextCell::linesHeight(defaultSize);
    verticalHeader()->setDefaultSectionSize(std::max(1, static_cast<int>(std::lround(chosenRowHeight_ + std::max<qreal>(0, growth)))));
}

// The cells read the size at every drawing: the list is drawn again now, not at its next
// repaint for another reason.
void FilelistTableView::listFontSizeChanged() {
    changeRowHeight(chosenRowHeight_);
    viewport()->update();
}

// Both calls go to the column manager, so the header menu and the saved state see the same
// visibility.
void FilelistTableView::changeColumnState(const QAction& sender) { tableColumnExtension_::setColumnState(*tcm_, sender); }

bool FilelistTableView::isShowColumn(const QString& identifier) const {
    return tableColumnExtension_::isShowColumnState(*tcm_, identifier);
}

void FilelistTableView::windowWillClose() {
    // Called on the window's Close event: the header layout and the sort order are stored for the
    // next start.
    prefs::saveTableColumnState(horizontalHeader(), columnStateKey);
    prefs::saveArrayControllerSortDescriptor(filelistArrayController_, sortDescriptorKey);
}

void FilelistTableView::itemInfoDidChanged() {
    // Rows and selection stay as they are; only the cell contents are asked again.
    model_->reloadData();
    emit itemsReloaded();
}

void FilelistTableView::headerClicked(int section) {
    const QString key = FilelistTableModel::sortKeyOf(section);
    if (!key.isEmpty()) {
        const auto& current = filelistArrayController_.sortDescriptors();
        // A click on the column already sorted ascending turns it to descending, and any other
        // click sorts ascending. Example: with fileSize ascending, clicking Size sorts descending,
        // and clicking it again sorts ascending.
        const bool sameKeyAscending = !current.empty() && current.front().key == key && current.front().ascending;
        model_->sort(section, sameKeyAscending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    showSortIndicator();  // the header flipped its own indicator on the click
}

void FilelistTableView::showSortIndicator() {
    const auto& descriptors = filelistArrayController_.sortDescriptors();
    int section = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    if (!descriptors.empty()) {
        // The last column whose sort key matches wins; without a match the section stays -1, which
        // clears the indicator.
        for (int column = 0; column < model_->columnCount(); ++column)
            if (FilelistTableModel::sortKeyOf(column) == descriptors.front().key) section = column;
        order = descriptors.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    }
    horizontalHeader()->setSortIndicator(section, order);
}

std::vector<int> FilelistTableView::selectedRows() const {
    std::set<int> rows;
    // Ranges can repeat rows across columns; the set lists each row once, in ascending order.
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row) rows.insert(row);
    return {rows.begin(), rows.end()};
}

void FilelistTableView::pushSelectionToController() {
    // Setting the controller may signal back into followControllerSelection, which returns while
    // the flag is set, so the same rows are not selected again.
    if (syncingSelection_) return;
    syncingSelection_ = true;
    filelistArrayController_.setSelectionIndexes(selectedRows());
    syncingSelection_ = false;
}

void FilelistTableView::pullSelectionFromController() {
    if (syncingSelection_) return;
    syncingSelection_ = true;
    QItemSelection selection;
    const int lastColumn = model_->columnCount() - 1;
    for (int row : filelistArrayController_.selectionIndexes())
        if (row < model_->rowCount()) selection.select(model_->index(row, 0), model_->index(row, lastColumn));
    // ClearAndSelect replaces the whole view selection, so an empty controller selection clears
    // it.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    syncingSelection_ = false;
}

// A selection made elsewhere is shown where the user looks next.
void FilelistTableView::followControllerSelection() {
    if (syncingSelection_) return;  // the table's own change, already in view
    pullSelectionFromController();
    showSelectedRows();
}

// The keys move from the current row: one apart from the selection would be unseen.
void FilelistTableView::keepCurrentInSelection() {
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isRowSelected(current.row())) return;
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty()) return;
    // The topmost selected row becomes current. Example: ranges starting at rows 7 and 3 make row
    // 3 current.
    int firstRow = selection.front().top();
    for (const QItemSelectionRange& range : selection) firstRow = std::min(firstRow, range.top());
    const int column = current.isValid() && !isColumnHidden(current.column()) ? current.column() : firstShownColumn();
    // Through the view, so that Shift with a key also extends from there.
    movingCurrentOnly_ = true;
    setCurrentIndex(model_->index(firstRow, column));
    movingCurrentOnly_ = false;
}

// As many of the selected rows as fit, the current one at least; rows are selected whole, so
// the columns stay where they are.
void FilelistTableView::showSelectedRows() {
    const std::vector<int> rows = selectedRows();
    const QModelIndex current = currentIndex();
    if (rows.empty() || !current.isValid()) return;
    // Scrolling to the last selected row and then to the current one shows as many selected rows
    // as fit; the horizontal position is put back because scrollTo can also move sideways.
    const int horizontal = horizontalScrollBar()->value();
    scrollTo(model_->index(rows.back(), current.column()));
    scrollTo(current);
    horizontalScrollBar()->setValue(horizontal);
}

int FilelistTableView::firstShownColumn() const {
    QHeaderView* header = horizontalHeader();
    // Goes in visual order, so a moved column counts where it is shown; 0 when every column is
    // hidden.
    for (int visual = 0; visual < header->count(); ++visual)
        if (!header->isSectionHidden(header->logicalIndex(visual))) return header->logicalIndex(visual);
    return 0;
}

// Rows are what the table selects: Home and End go to the first and the last row, Ctrl held
// or not.
QModelIndex FilelistTableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    if (cursorAction != MoveHome && cursorAction != MoveEnd) return QTableView::moveCursor(cursorAction, modifiers);
    const int rows = model_->rowCount();
    if (rows == 0) return {};
    const QModelIndex current = currentIndex();
    const int column = current.isValid() && !isColumnHidden(current.column()) ? current.column() : firstShownColumn();
    return model_->index(cursorAction == MoveHome ? 0 : rows - 1, column);
}

// A key that moves the current row selects it, Ctrl held or not, so the current row never
// leaves the selection; Shift still extends it.
QItemSelectionModel::SelectionFlags FilelistTableView::selectionCommand(const QModelIndex& index, const QEvent* event) const {
    if (movingCurrentOnly_) return QItemSelectionModel::NoUpdate;
    if (event && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        static const std::set<int> moveKeys{Qt::Key_Up,   Qt::Key_Down, Qt::Key_Left,   Qt::Key_Right,
                                            Qt::Key_Home, Qt::Key_End,  Qt::Key_PageUp, Qt::Key_PageDown};
        // Ctrl with a move key is treated as the same key without Ctrl, so the new current row is
        // selected instead of merely focused.
        if (key->modifiers().testFlag(Qt::ControlModifier) && moveKeys.count(key->key())) {
            const QKeyEvent withoutControl(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ControlModifier, key->text());
            return QTableView::selectionCommand(index, &withoutControl);
        }
    }
    return QTableView::selectionCommand(index, event);
}

bool FilelistTableView::event(QEvent* event) {
    // The enclosing window can change when the view is reparented or first shown, so the filter is
    // moved along with it.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) watchWindow();
    return QTableView::event(event);
}

// The window that closes is the one the table is in; it can change while the owner places it.
void FilelistTableView::watchWindow() {
    QWidget* current = window();
    if (current == watchedWindow_) return;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = current;
    watchedWindow_->installEventFilter(this);
}

bool FilelistTableView::eventFilter(QObject* watched, QEvent* event) {
    // The Close event is still passed on, so the window goes on closing.
    if (watched == watchedWindow_ && event->type() == QEvent::Close) windowWillClose();
    return QTableView::eventFilter(watched, event);
}

// Only the right button is the secondary click: a left click with Ctrl held is the table's own,
// which adds the row to the selection or takes it out.
void FilelistTableView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) rightMouseDown(event);
    else QTableView::mousePressEvent(event);
}

void FilelistTableView::rightMouseDown(QMouseEvent* event) {
    // Cleared on every right press, so that a stale flag does not swallow a later context-menu
    // event.
    pressOpenedItemMenu_ = false;
    const int row = rowAt(event->position().toPoint().y());
    if (row < 0) {
        event->ignore();  // below the rows: the click goes on as usual, the selection stays
        return;
    }
    const QModelIndex clicked = model_->index(row, std::max(horizontalHeader()->logicalIndexAt(0), 0));
    // With several rows selected, a right click adds the clicked row, so the menu acts on the
    // whole selection; otherwise the clicked row alone is selected.
    const auto command = selectedRows().size() > 1 ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
    selectionModel()->select(clicked, command | QItemSelectionModel::Rows);
    // NoUpdate moves the current index without touching the selection just made.
    selectionModel()->setCurrentIndex(clicked, QItemSelectionModel::NoUpdate);
    // With no item menu set, the press only selects the row.
    if (cmFilelist_) {
        cmFilelist_->popup(event->globalPosition().toPoint());
        pressOpenedItemMenu_ = true;
    }
    event->accept();
}

// The right button's context-menu event follows its press, which has opened the menu already.
void FilelistTableView::contextMenuEvent(QContextMenuEvent* event) {
    // Only the mouse-triggered event that follows a press which opened the menu is absorbed; a
    // context menu opened from the keyboard still reaches the base class.
    const bool handledByPress = pressOpenedItemMenu_ && event->reason() == QContextMenuEvent::Mouse;
    pressOpenedItemMenu_ = false;
    if (handledByPress) event->accept();
    else QTableView::contextMenuEvent(event);
}

QImage FilelistTableView::dragImage(int rowCount) { return filelistPasteboard::dragImage(rowCount); }

// Towards other applications only a link is offered: the files stay where they are.
void FilelistTableView::startDrag(Qt::DropActions) {
    QModelIndexList rows;
    // One index per selected row, in column 0, so mimeData gets each row once.
    for (int row : selectedRows()) rows.append(model_->index(row, 0));
    QMimeData* data = model_->mimeData(rows);
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(QPixmap::fromImage(dragImage(static_cast<int>(rows.size()))));
    // Link is both the only allowed action and the default one.
    drag->exec(Qt::LinkAction, Qt::LinkAction);
}

QAbstractItemView::DropIndicatorPosition FilelistTableView::dropPositionAt(const QPoint& viewportPoint) const {
    const QModelIndex index = indexAt(viewportPoint);
    // Outside any cell, a point below the last row counts as the viewport, and a point beside the
    // rows counts as on an item.
    if (!index.isValid()) return rowAt(viewportPoint.y()) < 0 ? OnViewport : OnItem;
    const QRect rect = visualRect(index);
    // The edge band is about a fifth of the row height, kept between 2 and 12 pixels. Example: a
    // 44 pixel row gives 8, so points within 8 pixels of its top count as above it; a 5 pixel row
    // still gives 2.
    const int margin = std::clamp(static_cast<int>(rect.height() / 5.5), 2, 12);
    if (viewportPoint.y() - rect.top() < margin) return AboveItem;
    if (rect.bottom() - viewportPoint.y() < margin) return BelowItem;
    return OnItem;
}

bool FilelistTableView::validateDrop(const QMimeData* data, const QObject* source, DropIndicatorPosition position) const {
    // A drop is accepted only from another source, only when it carries file names that yield at
    // least one path, and only between rows or on the empty viewport; a drop onto a row is
    // refused.
    return data && source != this && data->hasFormat(fileNamesType) && !droppedFilePaths(data).isEmpty() &&
           position != OnItem;
}

QStringList FilelistTableView::droppedFilePaths(const QMimeData* data) { return filelistPasteboard::droppedFilePaths(data); }

void FilelistTableView::dragEnterEvent(QDragEnterEvent* event) {
    // The base class runs first for its autoscroll and indicator handling, then its decision is
    // overridden; the drop position is checked only once the pointer moves.
    QTableView::dragEnterEvent(event);
    if (event->mimeData() && event->source() != this && event->mimeData()->hasFormat(fileNamesType)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void FilelistTableView::dragMoveEvent(QDragMoveEvent* event) {
    QTableView::dragMoveEvent(event);
    if (validateDrop(event->mimeData(), event->source(), dropPositionAt(event->position().toPoint()))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void FilelistTableView::dropEvent(QDropEvent* event) {
    // The paths are read now and captured by value, so the delayed emit does not need the event's
    // data.
    const QStringList paths = droppedFilePaths(event->mimeData());
    const bool accepted = validateDrop(event->mimeData(), event->source(), dropPositionAt(event->position().toPoint()));
    if (accepted) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        QTimer::singleShot(dropHandOffMilliseconds, this, [this, paths] { emit filesDropped(paths); });
    } else {
        event->ignore();
    }
    // The base dropEvent is not called, so its cleanup is done here: autoscroll stops, the view's
    // state is reset, and the repaint clears the drop indicator.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}

}  // namespace cinebrook
