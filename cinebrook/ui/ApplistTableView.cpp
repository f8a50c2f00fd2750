/*
 * A table view that shows ApplistTableModel and keeps its row selection in step with the
 * controller in both directions. In one direction, selectionChanged pushes the sorted selected
 * rows to the controller. In the other, after a model reset, the controller's selection is
 * re-applied with signals blocked. Dragging is handled entirely here. startDrag packs the selected
 * records' URIs, the drag events compute a drop row and draw a line there, and dropEvent hands the
 * URIs and target row to ViewApplist::sortItems to renumber.
 */
#include "ApplistTableView.h"

#include "ApplistTableModel.h"
#include "RecordKeys.h"
#include "ViewApplist.h"

#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>

#include <algorithm>

namespace cinebrook {

// The MIME format that the payload is stored and checked under.
const QString ApplistTableView::pboardType = QStringLiteral("ApplistPboardType");

ApplistTableView::ApplistTableView(ViewApplist& viewApplist, ArrayController& applistArrayController, QWidget* parent)
    : QTableView(parent), viewApplist_(viewApplist), applistArrayController_(applistArrayController),
      model_(new ApplistTableModel(applistArrayController, this)) {
    // Rows are sorted by ascending "index", so renumbering through sortItems is what changes the
    // shown order.
    applistArrayController_.setSortDescriptors({platform::objectstore::SortDescriptor{QString(recordKeys::index), true}});
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setShowGrid(false);
    verticalHeader()->hide();
    // The icon column is kept at a fixed 28 pixels and the name column takes the rest of the
    // width.
    horizontalHeader()->setSectionResizeMode(ApplistTableModel::AppIconColumn, QHeaderView::Fixed);
    horizontalHeader()->resizeSection(ApplistTableModel::AppIconColumn, 28);
    horizontalHeader()->setStretchLastSection(true);
    setIconSize(QSize(16, 16));

    // Rows are sorted because selectedRows() follows the order in which rows were selected.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        std::vector<int> rows;
        for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        applistArrayController_.setSelectionIndexes(rows);
    });
    // A model reset clears the view's selection, so the controller's selection is applied again
    // afterwards.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { followControllerSelection(); });
}

void ApplistTableView::followControllerSelection() {
    QItemSelection selection;
    for (int row : applistArrayController_.selectionIndexes())
        selection.select(model_->index(row, 0), model_->index(row, ApplistTableModel::ColumnCount - 1));
    // Blocking the selection model's signals keeps this from being echoed back into the controller
    // by the handler above.
    const QSignalBlocker quiet(selectionModel());
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    viewport()->update();
}

QMimeData* ApplistTableView::writeRows(const QList<int>& rows) const {
    const auto& arranged = applistArrayController_.arrangedObjects();
    QStringList uris;
    for (int row : rows)
        if (row >= 0 && row < static_cast<int>(arranged.size())) uris.append(arranged[static_cast<std::size_t>(row)]->uri());
    if (uris.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(pboardType, uris.join(QLatin1Char(',')).toUtf8());
    return data;
}

bool ApplistTableView::validateDrop(const QMimeData* data, const QObject* source, bool onRow) const {
    // Drops are refused if they come from any other widget, have a null payload or lack the
    // format.
    return source == this && data && data->hasFormat(pboardType) && !onRow;
}

bool ApplistTableView::acceptDrop(const QMimeData* data, const QObject* source, int row, bool onRow) {
    if (!validateDrop(data, source, onRow)) return false;
    // Empty parts are dropped, so a payload of only commas is refused.
    const QStringList uris = QString::fromUtf8(data->data(pboardType)).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (uris.isEmpty()) return false;
    // row is the position the moved entries go before; it equals the row count for a drop at the
    // end.
    viewApplist_.sortItems(uris, row);
    return true;
}

// Our own drag: the view's would remove the "moved" rows from the model once it ends.
void ApplistTableView::startDrag(Qt::DropActions) {
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.append(index.row());
    // Sorting makes the URIs follow table order whatever order the rows were selected in.
    std::sort(rows.begin(), rows.end());
    QMimeData* data = writeRows(rows);
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Only a move is offered. Rows are never removed here, because the reordering happens in
    // acceptDrop.
    drag->exec(Qt::MoveAction);
}

// The view's own handling would ask the model, which knows nothing of this payload, and refuse.
void ApplistTableView::dragEnterEvent(QDragEnterEvent* event) {
    if (!validateDrop(event->mimeData(), event->source(), false)) {
        event->ignore();
        return;
    }
    // Entering DraggingState puts the view in the same state its own drag handling would.
    setState(DraggingState);
    event->acceptProposedAction();
}

void ApplistTableView::dragMoveEvent(QDragMoveEvent* event) {
    bool onRow = false;
    const int row = dropRow(event, onRow);
    if (validateDrop(event->mimeData(), event->source(), onRow)) {
        showDropLine(row);
        event->acceptProposedAction();
    } else {
        // A refused position hides the line, so no false target is shown.
        showDropLine(noDropLine);
        event->ignore();
    }
    // Example: with an auto-scroll margin of 16, a pointer within 16 pixels of the top or bottom
    // edge starts scrolling.
    const QRect inner = viewport()->rect().adjusted(0, autoScrollMargin(), 0, -autoScrollMargin());
    if (!inner.contains(event->position().toPoint())) startAutoScroll();
}

void ApplistTableView::dragLeaveEvent(QDragLeaveEvent*) { endDrag(); }

void ApplistTableView::dropEvent(QDropEvent* event) {
    bool onRow = false;
    const int row = dropRow(event, onRow);
    if (acceptDrop(event->mimeData(), event->source(), row, onRow)) event->acceptProposedAction();
    else event->ignore();
    // The line and auto-scroll are cleared whether or not the drop was taken.
    endDrag();
}

void ApplistTableView::endDrag() {
    stopAutoScroll();
    setState(NoState);
    showDropLine(noDropLine);
}

void ApplistTableView::showDropLine(int row) {
    // An unchanged row skips the repaint, since dragMoveEvent fires on every pointer move.
    if (row == dropLineRow_) return;
    dropLineRow_ = row;
    viewport()->update();
}

// The top edge of the row the drop goes before; below the last row for a drop at the end.
int ApplistTableView::dropLineY() const {
    // Example: with 3 rows and the line at row 3, the line is drawn at the bottom of row 2. An
    // empty table draws it at y 0.
    const int rows = model_->rowCount();
    if (rows == 0) return 0;
    if (dropLineRow_ < rows) return rowViewportPosition(dropLineRow_);
    return rowViewportPosition(rows - 1) + rowHeight(rows - 1);
}

void ApplistTableView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (dropLineRow_ == noDropLine) return;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    const int y = dropLineY();
    painter.drawLine(0, y, viewport()->width(), y);
}

// The row the drop goes before; onRow when it is onto a row rather than between two.
int ApplistTableView::dropRow(QDropEvent* event, bool& onRow) const {
    // A point below every row gives the row count, which means a drop at the end.
    const QModelIndex index = indexAt(event->position().toPoint());
    onRow = false;
    if (!index.isValid()) return model_->rowCount();
    const QRect rect = visualRect(index);
    const int y = event->position().toPoint().y();
    // Example: for a 20-pixel row the margin is 5. The top 5 pixels mean before this row, the
    // bottom 5 mean after it, and the middle counts as onto the row. The floor of 2 keeps the
    // between-row bands on very short rows.
    const int margin = std::max(2, rect.height() / 4);
    if (y < rect.top() + margin) return index.row();
    if (y > rect.bottom() - margin) return index.row() + 1;
    onRow = true;
    return index.row();
}

}  // namespace cinebrook
