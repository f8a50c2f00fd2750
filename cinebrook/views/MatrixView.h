#pragma once

#include "MatrixCell.h"

#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAbstractScrollArea;
class QKeyEvent;

namespace cinebrook {

// The common part of the thumbnail grids: rows x columns of cells of one floating-point size,
// 5 apart across and 10 down, row-major, the grid's own size always that of its cells. It is
// laid out in its container's content area (the viewport of an enclosing scroll view, else the
// parent widget) and follows that area's resizes. Only the cells in the exposed area are drawn,
// so only they read their pictures. Positions the grid makes by itself are blank cells. The
// members say how many positions there are, which cells go in and how the selection moves.
// Main thread only.
class MatrixView : public QWidget {
    Q_OBJECT

public:
    enum class MoveDirection { up = 0, down = 1, left = 2, right = 3 };

    // Space between cells, across and down.
    static constexpr int cellPaddingWidth = 5;
    static constexpr int cellPaddingHeight = 10;

    explicit MatrixView(QWidget* parent = nullptr);
    ~MatrixView() override;

    int numberOfRows() const { return rows_; }
    int numberOfColumns() const { return columns_; }
    int numberOfPositions() const { return static_cast<int>(cells_.size()); }
    QSizeF cellSize() const { return cellSize_; }
    // Row-major; null outside the positions.
    MatrixCell* cellAt(int position) const;
    // The position whose cell frame holds the point; -1 between or outside the cells.
    int positionAt(const QPoint& point) const;
    QRectF cellFrame(int position) const;
    // The width and height the grid is laid out in.
    QSize contentSize() const;

    // A keyboard or wheel move of the selection.
    virtual void selectMovedCell(MoveDirection direction, bool isShift, bool isCmd) = 0;

signals:
    // A page was built: new cells for the shown items.
    void matrixBuilt();

protected:
    void setCellSize(QSizeF size) { cellSize_ = size; }
    // Gives the grid rows x columns positions, keeping its cells in their order (so they
    // re-flow row by row); new positions get blank cells, positions beyond the new count go.
    void renewRows(int rows, int columns);
    void putCell(int position, std::unique_ptr<MatrixCell> cell);
    // Every enabled cell from that position on is replaced by a blank cell.
    void blankPositionsFrom(int position);
    // No positions at all.
    void removeAllCells();
    void sizeToCells();
    // Scrolls the enclosing scroll view just enough that the row shows (only the row counts).
    void adjustScrollPosition(int row);
    QAbstractScrollArea* enclosingScrollArea() const;

    virtual std::unique_ptr<MatrixCell> makeBlankCell() const = 0;
    // The content area changed size.
    virtual void contentResized() = 0;
    // A grid whose height follows its width keeps the bar shown: its appearing would narrow
    // the content, change the columns and the height, and could hide it again, for ever.
    virtual Qt::ScrollBarPolicy verticalScrollBarPolicy() const { return Qt::ScrollBarAlwaysOn; }

    static std::optional<MoveDirection> arrowKeyDirection(const QKeyEvent& event);

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchContainer();

    std::vector<std::unique_ptr<MatrixCell>> cells_;
    int rows_ = 0;
    int columns_ = 0;
    QSizeF cellSize_;
    QPointer<QWidget> container_;
};

}  // namespace cinebrook
