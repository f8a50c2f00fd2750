#pragma once

#include "RecordMatrixCell.h"

namespace cinebrook {

// A cell of the library grid: its box is the square of the cell size preference centred in
// the cell, and the picture casts a drop shadow when not selected.
class ThumbsMatrixCell : public RecordMatrixCell {
public:
    using RecordMatrixCell::RecordMatrixCell;

protected:
    QRectF boxRect(const QRectF& cellFrame) const override;
    Look look() const override { return {}; }
};

}  // namespace cinebrook
