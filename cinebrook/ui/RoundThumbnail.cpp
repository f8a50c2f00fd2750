/*
 * Implements the shared thumbnail drawing. The picture's device-independent size is fitted into
 * the frame with padding and placed by a helper, then clipped to a rounded path and drawn
 * smoothly. The missing-file badge may be added on top afterwards. Pictures come from icons at
 * their largest natural size.
 */
#include "RoundThumbnail.h"

#include "CellAttributeExtension.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>

namespace cinebrook::roundThumbnail_ {

namespace {

// Large enough that no thumbnail is ever shrunk when asked for its own size.
constexpr QSize naturalSizeBound(1 << 14, 1 << 14);
constexpr QSizeF padding(2, 2);
constexpr qreal cornerRadius = 5.0;
constexpr qreal badgeHeightMargin = 4;

void drawMissingBadge(QPainter& painter, const QRectF& pictureRect, qreal widthMargin) {
    const QString mark = QStringLiteral("?");
    const QSizeF markSize = cellAttributeExtension_::sizeFromString(mark, QApplication::font());
    // The badge is skipped unless the picture is strictly larger than the mark plus the margins in
    // both directions, so it never overflows a small thumbnail.
    if (pictureRect.width() <= markSize.width() + widthMargin || pictureRect.height() <= markSize.height() + badgeHeightMargin)
        return;
    cellAttributeExtension_::drawLabelAndString(painter, pictureRect, mark, 10, Qt::white,
                                                *cellAttributeExtension_::getLabelColor(1),
                                                cellAttributeExtension_::alignRight,
                                                cellAttributeExtension_::valignBottom, 6, 1, cornerRadius);
}

}  // namespace

QRectF draw(QPainter& painter, const QRectF& frame, const QPixmap& picture, bool isFileMissing, qreal badgeWidthMargin) {
    if (picture.isNull()) return {};
    const QSizeF fitted = cellAttributeExtension_::setCellImageSize(picture.deviceIndependentSize(), frame.size(), padding);
    const QRectF pictureRect = cellAttributeExtension_::setCellImageRoundRect(fitted, frame);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(cellAttributeExtension_::setRoundPathForRect(pictureRect, cornerRadius), Qt::IntersectClip);
    const QRectF drawnRect(pictureRect.topLeft(), fitted);
    painter.drawPixmap(drawnRect, picture, QRectF(picture.rect()));
    painter.restore();
    // Drawn after restore, so the rounded clip does not cut the badge; it is placed against
    // drawnRect, the fitted picture.
    if (isFileMissing) drawMissingBadge(painter, drawnRect, badgeWidthMargin);
    return drawnRect;
}

QPixmap naturalPixmap(const QIcon& image) { return image.isNull() ? QPixmap() : image.pixmap(naturalSizeBound); }

}  // namespace cinebrook::roundThumbnail_
