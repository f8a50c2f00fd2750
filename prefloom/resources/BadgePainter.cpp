/*
 * Paints the About box's badge into a white RGB32 image of BadgePainter's fixed size: a rounded,
 * shaded plate, an anvil with a spark above its centre, and a two-line caption. The pressed
 * picture differs in two ways. Its shading is darker, with the light and dark ends swapped, and
 * the plate moves one pixel right and down, together with everything drawn on it. MakeBadges saves
 * both pictures as the JPEG files that Window_About loads.
 */
#include "BadgePainter.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace prefloom {

namespace {

void drawPlate(QPainter& painter, const QRectF& plate, bool pressed) {
    QLinearGradient shading(plate.topLeft(), plate.bottomLeft());
    shading.setColorAt(0, pressed ? QColor(0x1d, 0x3a, 0x5c) : QColor(0x4f, 0x8f, 0xd0));
    shading.setColorAt(1, pressed ? QColor(0x2c, 0x5a, 0x8e) : QColor(0x1f, 0x4e, 0x86));
    painter.setPen(QPen(QColor(0x12, 0x2a, 0x45), 1.5));
    painter.setBrush(shading);
    painter.drawRoundedRect(plate, 12, 12);
}

// An anvil under a spark: the framework's forge.
void drawAnvil(QPainter& painter, const QPointF& centre) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe8, 0xee, 0xf4));
    QPolygonF anvil;
    anvil << centre + QPointF(-26, -8) << centre + QPointF(22, -8) << centre + QPointF(14, 0)
          << centre + QPointF(8, 2) << centre + QPointF(12, 12) << centre + QPointF(-12, 12)
          << centre + QPointF(-8, 2) << centre + QPointF(-18, 0);
    painter.drawPolygon(anvil);
    painter.setBrush(QColor(0xff, 0xc4, 0x3d));
    QPolygonF spark;
    spark << centre + QPointF(4, -30) << centre + QPointF(8, -18) << centre + QPointF(18, -16)
          << centre + QPointF(8, -12) << centre + QPointF(4, -2) << centre + QPointF(0, -12)
          << centre + QPointF(-10, -16) << centre + QPointF(0, -18);
    painter.drawPolygon(spark);
}

void drawCaption(QPainter& painter, const QRectF& plate) {
    painter.setPen(QColor(0xff, 0xff, 0xff));
    QFont font = painter.font();
    // QPainter keeps the font as it was passed in, so each later change needs another setFont.
    font.setPixelSize(11);
    painter.setFont(font);
    // The caption rows start 58 and 74 pixels below the plate's top; at rest, with the top at 3,
    // that is y 61 and y 77.
    painter.drawText(QRectF(plate.left(), plate.top() + 58, plate.width(), 14), Qt::AlignHCenter, "Made with");
    font.setBold(true);
    font.setPixelSize(14);
    painter.setFont(font);
    painter.drawText(QRectF(plate.left(), plate.top() + 74, plate.width(), 18), Qt::AlignHCenter, "Forgekit");
}

}  // namespace

QImage BadgePainter::badge(bool pressed) {
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and RGB32 has no alpha, so this fill is what shows
    // outside the plate's rounded corners.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pressed, the plate sinks by a pixel.
    const QRectF plate = QRectF(3, 3, width - 6, height - 6).translated(pressed ? 1 : 0, pressed ? 1 : 0);
    drawPlate(painter, plate, pressed);
    // At rest the plate is 86 by 104 at 3,3, so its centre is 46,55 and the anvil sits at 46,37;
    // when pressed, the anvil sits at 47,38.
    drawAnvil(painter, plate.center() + QPointF(0, -18));
    drawCaption(painter, plate);
    return image;
}

}  // namespace prefloom
