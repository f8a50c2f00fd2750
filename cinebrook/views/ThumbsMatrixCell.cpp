/*
 * Centres a square of the preferred cell size in the cell's frame: a 167.5-wide frame with side
 * 160 leaves 3.75 on each side.
 */
#include "ThumbsMatrixCell.h"

#include "UserDefaultsExtension.h"

namespace cinebrook {

QRectF ThumbsMatrixCell::boxRect(const QRectF& cellFrame) const {
    const qreal side = userDefaultsExtension_::defaultMainMatrixCellSize();
    return {cellFrame.x() + (cellFrame.width() - side) / 2, cellFrame.y() + (cellFrame.height() - side) / 2, side, side};
}

}  // namespace cinebrook
