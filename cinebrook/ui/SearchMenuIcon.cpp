/*
 * Paints a 22 by 16 point magnifier with a drop-down triangle into transparent pixmaps at scales 1
 * and 2. Both go into one icon, so the sharper one can be picked on high-density screens.
 */
#include "SearchMenuIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace cinebrook {

namespace {

constexpr int iconWidth = 22;
constexpr int iconHeight = 16;

QPixmap drawSearchMenuIcon(qreal scale) {
    QPixmap pixmap(qRound(iconWidth * scale), qRound(iconHeight * scale));
    // The pixel size is scaled, but the device pixel ratio makes the painter work in points, so
    // the same coordinates below serve both scales.
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(90, 90, 90);
    painter.setPen(QPen(ink, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(2.5, 2.5, 8, 8));                    // the lens
    painter.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(9.6, 9.6), QPointF(13, 13));           // the handle
    QPainterPath mark;                                               // the drop-down mark
    mark.moveTo(15, 7);
    mark.lineTo(21, 7);
    mark.lineTo(18, 11);
    mark.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawPath(mark);
    return pixmap;
}

}  // namespace

QIcon searchMenuIcon() {
    QIcon icon;
    icon.addPixmap(drawSearchMenuIcon(1.0));
    icon.addPixmap(drawSearchMenuIcon(2.0));
    return icon;
}

}  // namespace cinebrook
