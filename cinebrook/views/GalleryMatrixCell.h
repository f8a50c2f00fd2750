#pragma once

#include "RecordMatrixCell.h"

namespace cinebrook {

// A cell of the gallery grid: its box is the cell less 5 on every side, and the picture casts
// no shadow.
class GalleryMatrixCell : public RecordMatrixCell {
public:
    static constexpr qreal boxInset = 5.0;

    using RecordMatrixCell::RecordMatrixCell;

protected:
    QRectF boxRect(const QRectF& cellFrame) const override {
        return cellFrame.adjusted(boxInset, boxInset, -boxInset, -boxInset);
    }
    Look look() const override {
        Look style;
        style.dropShadow = false;
        return style;
    }
};

}  // namespace cinebrook
