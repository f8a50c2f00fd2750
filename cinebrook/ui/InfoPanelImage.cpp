/*
 * Draws the panel's two pictures into fresh transparent pixmaps and wraps them as icons.
 * infoPanelImage compares the name exactly against the two constants; any other name gives the
 * null icon. Nothing is kept: each call draws the picture again.
 */
#include "InfoPanelImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace cinebrook::infoPanelImage_ {

namespace {

// The missing-file picture is 64 px square, the multi-select one 128 px.
constexpr int iconSide = 64;
constexpr int pictureSide = 128;

QPixmap transparentPixmap(int side) {
    QPixmap pixmap(side, side);
    // A new QPixmap's pixels are undefined, so it is cleared to transparent before drawing.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap drawFileNotFound() {
    QPixmap pixmap = transparentPixmap(iconSide);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A page with a folded corner.
    QPainterPath page;
    page.moveTo(12, 4);
    page.lineTo(40, 4);
    page.lineTo(52, 16);
    page.lineTo(52, 60);
    page.lineTo(12, 60);
    page.closeSubpath();
    painter.setPen(QPen(QColor(120, 120, 120), 2));
    painter.setBrush(QColor(245, 245, 245));
    painter.drawPath(page);
    // The fold runs down from the corner cut at (40, 4) to (40, 16), then across to the page's
    // right edge at (52, 16).
    painter.drawPolyline(QPolygonF({QPointF(40, 4), QPointF(40, 16), QPointF(52, 16)}));
    // The red cross over it.
    painter.setPen(QPen(QColor(210, 30, 30), 7, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(20, 24), QPointF(44, 48));
    painter.drawLine(QPointF(44, 24), QPointF(20, 48));
    return pixmap;
}

QPixmap drawMultiSelect() {
    QPixmap pixmap = transparentPixmap(pictureSide);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 90, 90), 2));
    // Three frames stacked back to front.
    for (int layer = 2; layer >= 0; --layer) {
        // Layer 2 is drawn first at (38, 10) in the darkest grey (140, 140, 145); layer 0 comes
        // last at (14, 30) in (200, 200, 205), so the front frame covers the others. Layer 2's
        // right edge at 114 stays inside 128.
        const QRectF frame(14 + layer * 12, 30 - layer * 10, 76, 58);
        painter.setBrush(QColor(200 - layer * 30, 200 - layer * 30, 205 - layer * 30));
        painter.drawRoundedRect(frame, 5, 5);
    }
    return pixmap;
}

}  // namespace

QIcon infoPanelImage(const QString& name) {
    if (name == iconFileNotFound) return QIcon(drawFileNotFound());
    if (name == imageMultiSelect) return QIcon(drawMultiSelect());
    return {};
}

}  // namespace cinebrook::infoPanelImage_
