/*
 * Draws the playlist pictures with QPainter paths on a 32 by 32 grid and hands them out by name.
 * drawPlaylistImage picks one of three private drawing functions by comparing the name with the
 * header's constants, fills a transparent square image of the asked side and scales the painter so
 * that the grid fills it; an unknown name gives a null image. playlistIcon draws each name once at
 * 64 pixels, keeps the image in a static hash and makes a new icon from it on each call.
 */
#include "PlaylistIcon.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace cinebrook::playlistIcon_ {

namespace {

// Drawn on a 32 x 32 grid and scaled to the wanted side.
void drawFolder(QPainter& painter) {
    // The back panel with its tab: the edge from (12, 8) to (15, 11) slopes the tab down into the
    // top of the body.
    QPainterPath back;
    back.moveTo(3, 8);
    back.lineTo(12, 8);
    back.lineTo(15, 11);
    back.lineTo(29, 11);
    back.lineTo(29, 26);
    back.lineTo(3, 26);
    back.closeSubpath();
    painter.setPen(QPen(QColor(60, 100, 150), 1.2));
    painter.setBrush(QColor(110, 165, 220));
    painter.drawPath(back);
    painter.setBrush(QColor(140, 190, 240));
    // The lighter front panel covers the back from y 13 to its bottom edge at 26 and keeps the
    // same outline pen.
    painter.drawRoundedRect(QRectF(3, 13, 26, 13), 1.5, 1.5);
}

void drawPlaylist(QPainter& painter) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(90, 90, 100));
    for (int line = 0; line < 4; ++line) painter.drawRoundedRect(QRectF(3, 6 + line * 5, 14, 2.5), 1, 1);
    painter.setBrush(QColor(200, 70, 60));
    painter.drawEllipse(QPointF(21, 24), 4, 3.2);
    painter.drawRect(QRectF(23.5, 7, 2.2, 17));
    QPainterPath flag;
    flag.moveTo(25.7, 7);
    flag.cubicTo(30, 9, 30, 12, 28, 15);
    flag.cubicTo(28.5, 12, 27.5, 11, 25.7, 11);
    flag.closeSubpath();
    painter.drawPath(flag);
}

void drawAlertFolder(QPainter& painter) {
    drawFolder(painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 60, 50));
    painter.drawEllipse(QPointF(24, 22), 7, 7);
    painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(20.5, 22), QPointF(27.5, 22));
}

}  // namespace

QImage drawPlaylistImage(const QString& name, int side) {
    void (*draw)(QPainter&) = nullptr;
    if (name == iconFolder) draw = drawFolder;
    else if (name == iconPlaylist) draw = drawPlaylist;
    else if (name == iconAlertFolder) draw = drawAlertFolder;
    else return QImage();
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Side 64 gives a factor of 2, so the folder's right edge at 29 lands at 58 pixels.
    painter.scale(side / 32.0, side / 32.0);
    draw(painter);
    return image;
}

QIcon playlistIcon(const QString& name) {
    // Images, not pixmaps, are kept: they may outlive the application object.
    static QHash<QString, QImage> drawn;
    auto found = drawn.constFind(name);
    // An unknown name is stored too, as a null image, so later calls find it and draw nothing
    // again.
    if (found == drawn.constEnd()) found = drawn.insert(name, drawPlaylistImage(name, 64));
    // A null image gives an empty icon rather than an icon made from an empty pixmap.
    if (found.value().isNull()) return QIcon();
    return QIcon(QPixmap::fromImage(found.value()));
}

}  // namespace cinebrook::playlistIcon_
