#pragma once

#include <QPixmap>
#include <QRectF>

class QPainter;

namespace cinebrook {

// The one way a library thumbnail is drawn into a frame by the table's picture cell and the
// main window's preview: fitted to the frame less 2 points on each side (enlarged or shrunk,
// aspect kept), centred, clipped to a rounded rectangle of radius 5, and, for an item whose
// file is missing, marked with a red "?" badge at the picture's bottom right when the picture
// is wider than the "?" plus the caller's width margin and taller than it plus 4.
namespace roundThumbnail_ {

// The table's cells leave 8 points beside the badge's mark, the preview 6.
constexpr qreal tableBadgeWidthMargin = 8;
constexpr qreal previewBadgeWidthMargin = 6;

// Answers the rectangle the picture was drawn in; the empty rectangle for a null picture.
QRectF draw(QPainter& painter, const QRectF& frame, const QPixmap& picture, bool isFileMissing,
            qreal badgeWidthMargin);

// The largest picture of the icon: thumbnails are drawn from their own size, never from a
// size the icon was asked for.
QPixmap naturalPixmap(const class QIcon& image);

}  // namespace roundThumbnail_
}  // namespace cinebrook
