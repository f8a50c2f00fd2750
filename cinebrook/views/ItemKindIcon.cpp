/*
 * Draws the three item-kind pictures with painter shapes on a 32-unit grid and scales them to any
 * requested side. drawItemKindImage picks the drawing by name and returns a null image for any
 * other name. itemKindIcon keeps one 64-pixel image per name in a static hash, null results
 * included, so each name is drawn at most once and every later call only wraps the stored image in
 * an icon.
 */
#include "ItemKindIcon.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace cinebrook::itemKindIcon_ {

namespace {

// Drawn on a 32 x 32 grid and scaled to the wanted side.
void drawPicture(QPainter& painter) {
    // Only the frame has an outline, 1.5 units wide; every later shape in these drawings is filled
    // with the pen turned off.
    painter.setPen(QPen(QColor(70, 70, 70), 1.5));
    painter.setBrush(QColor(150, 200, 240));
    painter.drawRoundedRect(QRectF(3, 6, 26, 20), 2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 210, 60));
    painter.drawEllipse(QPointF(10, 12), 3, 3);
    // The hills run from the left edge to the right edge at y 25, just inside the frame's bottom
    // at 26.
    QPainterPath hills;
    hills.moveTo(4, 25);
    hills.lineTo(13, 15);
    hills.lineTo(19, 21);
    hills.lineTo(23, 17);
    hills.lineTo(28, 25);
    hills.closeSubpath();
    painter.setBrush(QColor(60, 140, 70));
    painter.drawPath(hills);
}

void drawVideo(QPainter& painter) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(50, 50, 60));
    painter.drawRoundedRect(QRectF(3, 5, 26, 22), 2, 2);
    painter.setBrush(Qt::white);
    // Sprocket holes sit 5 units apart at x 5, 10, 15, 20 and 25, one row on the top strip and one
    // on the bottom. Each is 3 wide, so the last one ends at 28, inside the strip's right edge at
    // 29.
    for (int hole = 0; hole < 5; ++hole) {
        painter.drawRect(QRectF(5 + hole * 5, 7, 3, 2));
        painter.drawRect(QRectF(5 + hole * 5, 23, 3, 2));
    }
    painter.setBrush(QColor(120, 170, 230));
    painter.drawRect(QRectF(6, 11, 20, 10));
    QPainterPath play;
    play.moveTo(13, 12.5);
    play.lineTo(20, 16);
    play.lineTo(13, 19.5);
    play.closeSubpath();
    painter.setBrush(Qt::white);
    painter.drawPath(play);
}

// Two note heads, a stem rising from the right side of each, and a slanted beam joining the stem
// tops.
void drawSound(QPainter& painter) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(140, 60, 170));
    painter.drawEllipse(QPointF(10, 24), 5, 4);
    painter.drawEllipse(QPointF(23, 21), 5, 4);
    painter.drawRect(QRectF(13.5, 6, 2.5, 18));
    painter.drawRect(QRectF(26.5, 3, 2.5, 18));
    QPainterPath beam;
    beam.moveTo(13.5, 6);
    beam.lineTo(29, 3);
    beam.lineTo(29, 8);
    beam.lineTo(13.5, 11);
    beam.closeSubpath();
    painter.drawPath(beam);
}

}  // namespace

QImage drawItemKindImage(const QString& name, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The scale maps the 32-unit grid onto the side. For example, side 64 gives a factor of 2, so
    // the picture frame (3, 6, 26, 20) covers (6, 12, 52, 40) in pixels.
    painter.scale(side / 32.0, side / 32.0);
    if (name == QLatin1String("icon_picture")) drawPicture(painter);
    else if (name == QLatin1String("icon_video")) drawVideo(painter);
    else if (name == QLatin1String("icon_sound")) drawSound(painter);
    else return QImage();
    return image;
}

QIcon itemKindIcon(const QString& name) {
    // Images, not pixmaps, are kept: they may outlive the application object.
    static QHash<QString, QImage> drawn;
    auto found = drawn.constFind(name);
    // An unknown name stores its null image as well, so it is never drawn again and always yields
    // the null icon.
    if (found == drawn.constEnd()) found = drawn.insert(name, drawItemKindImage(name, 64));
    if (found.value().isNull()) return QIcon();
    // A new pixmap is made from the kept image on each call; only the image is held between calls.
    return QIcon(QPixmap::fromImage(found.value()));
}

}  // namespace cinebrook::itemKindIcon_
