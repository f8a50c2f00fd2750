/*
 * Helps tests draw one delegate cell and inspect the result. CellPainting owns a one-by-one model
 * whose only index is the one handed to the delegate, so values must be set with setData before
 * paint. paint then builds the style option for the given rectangle and draws the cell onto a
 * fresh white ARGB picture. The free functions sort pixels into white, strongly red and inked, and
 * count or locate them inside or outside an area of that picture.
 */
#pragma once

#include <QAbstractItemDelegate>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <functional>

namespace cinebrook::testing {

// One row of a model for a cell to read, and the cell painted into a white picture.
class CellPainting {
public:
    // One row and one column, so index(0, 0) is always valid.
    CellPainting() : model_(1, 1) {}

    void setData(const QVariant& value, int role) { model_.setData(model_.index(0, 0), value, role); }
    QModelIndex index() const { return model_.index(0, 0); }

    // Enabled and Active are always set, so the style draws the cell as in a focused window;
    // selection is the only state a caller can vary.
    static QStyleOptionViewItem optionFor(const QRect& cellRect, bool selected = false) {
        QStyleOptionViewItem option;
        option.rect = cellRect;
        option.state = QStyle::State_Enabled | QStyle::State_Active;
        if (selected) option.state |= QStyle::State_Selected;
        return option;
    }

    QImage paint(const QAbstractItemDelegate& cell, const QSize& pictureSize, const QRect& cellRect,
                 bool selected = false) const {
        // Filled white first because a new QImage's pixels are uninitialised, and the helpers
        // below treat anything not white as drawn.
        QImage picture(pictureSize, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        cell.paint(&painter, optionFor(cellRect, selected), index());
        return picture;
    }

private:
    QStandardItemModel model_;
};

// The mask drops the alpha byte, so white at any opacity counts as white.
inline bool isWhite(QRgb pixel) { return (pixel & 0xffffffu) == 0xffffffu; }
inline bool isRedMark(QRgb pixel) { return qRed(pixel) > 170 && qGreen(pixel) < 90 && qBlue(pixel) < 90; }
// Any channel below 200 makes ink: light greys count as blank, while a pure red mark counts as
// ink.
inline bool isInk(QRgb pixel) { return qRed(pixel) < 200 || qGreen(pixel) < 200 || qBlue(pixel) < 200; }

inline int countPixels(const QImage& picture, const QRect& area, const std::function<bool(QRgb)>& test) {
    int count = 0;
    // Clipping keeps pixel() inside the picture; an area wholly outside it counts zero.
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (test(picture.pixel(x, y))) ++count;
    return count;
}

// Pixels outside the rectangle that are not white.
inline int countMarkedOutside(const QImage& picture, const QRect& rect) {
    // The whole picture is scanned, so a rectangle covering it all always gives zero.
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (!rect.contains(x, y) && !isWhite(picture.pixel(x, y))) ++count;
    return count;
}

// The rightmost column with ink in the area, or area.left() - 1 without any.
inline int rightmostInk(const QImage& picture, const QRect& area) {
    // Scans columns from the right and stops at the first inked pixel; the area is not clipped, so
    // it must lie within the picture.
    for (int x = area.right(); x >= area.left(); --x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (isInk(picture.pixel(x, y))) return x;
    return area.left() - 1;
}

}  // namespace cinebrook::testing
