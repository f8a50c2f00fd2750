/*
 * Keeps a row-major vector of owned cells sized rows x columns, and derives every frame from one
 * cell size plus the fixed padding, so positionAt, cellFrame, paintEvent and sizeToCells share the
 * same stride arithmetic. Subclasses fill positions through renewRows, putCell and
 * blankPositionsFrom, then call sizeToCells. watchContainer follows the parent: its resizes reach
 * the subclass through the event filter and contentResized, and an enclosing scroll area gets its
 * bar policies. Arrivals from the thumbnail cache repaint the grid.
 */
#include "MatrixView.h"

#include "ItemToolTip.h"
#include "ThumbnailDecodeCache.h"

#include <QAbstractScrollArea>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace cinebrook {

MatrixView::MatrixView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    watchContainer();
    // Cells draw a placeholder until their thumbnail is decoded; Qt clips this to what is in view.
    connect(&ThumbnailDecodeCache::shared(), &ThumbnailDecodeCache::pictureArrived, this, qOverload<>(&QWidget::update));
    connect(&ThumbnailDecodeCache::shared(), &ThumbnailDecodeCache::roundedPictureArrived, this, qOverload<>(&QWidget::update));
}

MatrixView::~MatrixView() {
    if (container_) container_->removeEventFilter(this);
}

MatrixCell* MatrixView::cellAt(int position) const {
    if (position < 0 || position >= numberOfPositions()) return nullptr;
    return cells_[static_cast<std::size_t>(position)].get();
}

int MatrixView::positionAt(const QPoint& point) const {
    // Negative coordinates are refused first because the int casts below truncate toward zero,
    // which would map x = -3 to column 0.
    if (columns_ <= 0 || rows_ <= 0 || point.x() < 0 || point.y() < 0) return -1;
    const qreal strideX = cellSize_.width() + cellPaddingWidth;
    const qreal strideY = cellSize_.height() + cellPaddingHeight;
    const int column = static_cast<int>(point.x() / strideX);
    const int row = static_cast<int>(point.y() / strideY);
    if (column >= columns_ || row >= rows_) return -1;
    // Points in a padding gap miss: with 100 x 80 cells (stride 105 x 90), x = 102 is column 0 but
    // 2 past its right edge, giving -1.
    if (point.x() - column * strideX >= cellSize_.width() || point.y() - row * strideY >= cellSize_.height()) return -1;
    return row * columns_ + column;
}

QRectF MatrixView::cellFrame(int position) const {
    // The position is not range-checked: 7 with 3 columns is row 2, column 1.
    if (columns_ <= 0) return {};
    const int row = position / columns_;
    const int column = position % columns_;
    return {column * (cellSize_.width() + cellPaddingWidth), row * (cellSize_.height() + cellPaddingHeight),
            cellSize_.width(), cellSize_.height()};
}

QSize MatrixView::contentSize() const { return container_ ? container_->size() : QSize(); }

QAbstractScrollArea* MatrixView::enclosingScrollArea() const {
    QWidget* viewport = parentWidget();
    auto* area = viewport ? qobject_cast<QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
    // A grid placed in a child of the area other than its viewport gets null.
    return area && area->viewport() == viewport ? area : nullptr;
}

void MatrixView::renewRows(int rows, int columns) {
    rows_ = std::max(0, rows);
    columns_ = std::max(0, columns);
    const std::size_t positions = static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_);
    const std::size_t kept = std::min(positions, cells_.size());
    cells_.resize(positions);
    // resize leaves the new slots empty for this loop to fill: going from 2 x 3 to 3 x 4 keeps
    // cells 0 to 5 and blanks 6 to 11.
    for (std::size_t position = kept; position < positions; ++position) cells_[position] = makeBlankCell();
}

void MatrixView::putCell(int position, std::unique_ptr<MatrixCell> cell) {
    if (position >= 0 && position < numberOfPositions()) cells_[static_cast<std::size_t>(position)] = std::move(cell);
}

void MatrixView::blankPositionsFrom(int position) {
    // Disabled cells stay; a negative start counts from 0.
    for (int at = std::max(0, position); at < numberOfPositions(); ++at)
        if (cellAt(at)->isEnabled()) putCell(at, makeBlankCell());
}

void MatrixView::removeAllCells() {
    cells_.clear();
    rows_ = 0;
    columns_ = 0;
}

void MatrixView::sizeToCells() {
    const qreal width = columns_ > 0 ? columns_ * cellSize_.width() + (columns_ - 1) * cellPaddingWidth : 0;
    const qreal height = rows_ > 0 ? rows_ * cellSize_.height() + (rows_ - 1) * cellPaddingHeight : 0;
    // No padding follows the last column or row; three 100.4-wide columns give 311.2, ceiled to
    // 312, and the 1e-6 keeps float noise above a whole sum from adding a pixel.
    resize(static_cast<int>(std::ceil(width - 1e-6)), static_cast<int>(std::ceil(height - 1e-6)));
}

void MatrixView::adjustScrollPosition(int row) {
    QAbstractScrollArea* area = enclosingScrollArea();
    if (!area) return;
    QScrollBar* bar = area->verticalScrollBar();
    const qreal top = (cellPaddingHeight + cellSize_.height()) * row;
    const qreal visibleTop = bar->value();
    const qreal visibleHeight = area->viewport()->height();
    // Above the view, the row's top is aligned; below it, with 80-high cells, padding 10, row 5,
    // the bar at 0 and a 300-high viewport, the row's bottom at 530 sets the value to 230.
    if (visibleTop > top) bar->setValue(static_cast<int>(std::floor(top)));
    else if (top + cellSize_.height() > visibleTop + visibleHeight)
        bar->setValue(static_cast<int>(std::ceil(visibleTop + (top + cellSize_.height() - (visibleTop + visibleHeight)))));
}

std::optional<MatrixView::MoveDirection> MatrixView::arrowKeyDirection(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Up: return MoveDirection::up;
    case Qt::Key_Down: return MoveDirection::down;
    case Qt::Key_Left: return MoveDirection::left;
    case Qt::Key_Right: return MoveDirection::right;
    default: return std::nullopt;
    }
}

// Only the rows and columns that meet the exposed area are drawn.
void MatrixView::paintEvent(QPaintEvent* event) {
    if (rows_ <= 0 || columns_ <= 0) return;
    const QRect exposed = event->rect();
    const qreal strideX = cellSize_.width() + cellPaddingWidth;
    const qreal strideY = cellSize_.height() + cellPaddingHeight;
    if (strideX <= 0 || strideY <= 0) return;
    const int firstRow = std::clamp(static_cast<int>(exposed.top() / strideY), 0, rows_ - 1);
    // QRect::bottom is top + height - 1, hence the +1; clamping keeps exposed areas past the cells
    // inside the vector.
    const int lastRow = std::clamp(static_cast<int>((exposed.bottom() + 1) / strideY), 0, rows_ - 1);
    const int firstColumn = std::clamp(static_cast<int>(exposed.left() / strideX), 0, columns_ - 1);
    const int lastColumn = std::clamp(static_cast<int>((exposed.right() + 1) / strideX), 0, columns_ - 1);
    QPainter painter(this);
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const int position = row * columns_ + column;
            const QRectF frame = cellFrame(position);
            // Frames are tested again for strips in a padding gap: with stride 90, exposed y 85 to
            // 95 picks rows 0 and 1, but row 0 (y 0 to 80) is skipped.
            if (frame.intersects(QRectF(exposed))) cells_[static_cast<std::size_t>(position)]->drawInterior(painter, frame);
        }
}

bool MatrixView::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) watchContainer();
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int position = positionAt(help->pos());
        const MatrixCell* cell = cellAt(position);
        if (cell && cell->drawsItem() && !cell->toolTip().isEmpty()) {
            // The cell frame as the tip's rect makes Qt hide the tip when the pointer leaves that
            // cell.
            QToolTip::showText(help->globalPos(), itemToolTip::literalToolTip(cell->toolTip()), this,
                               cellFrame(position).toAlignedRect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

// The grid is laid out in its parent: a scroll view's viewport, or any widget.
void MatrixView::watchContainer() {
    QWidget* container = parentWidget();
    // An unchanged parent is a no-op, so the filter is installed once.
    if (container == container_) return;
    if (container_) container_->removeEventFilter(this);
    container_ = container;
    if (!container_) return;
    container_->installEventFilter(this);
    if (QAbstractScrollArea* area = enclosingScrollArea()) {
        // Reached from the constructor, this is MatrixView's own policy: virtual calls made there
        // never reach a subclass override.
        area->setVerticalScrollBarPolicy(verticalScrollBarPolicy());
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

bool MatrixView::eventFilter(QObject* watched, QEvent* event) {
    // Only the current container's resizes are forwarded; the event always continues on to its
    // target.
    if (watched == container_ && event->type() == QEvent::Resize) contentResized();
    return QWidget::eventFilter(watched, event);
}

}  // namespace cinebrook
