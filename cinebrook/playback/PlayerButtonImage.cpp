#include "PlayerButtonImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <map>

namespace cinebrook {

namespace {

constexpr int imageExtent = 20;
const QColor glyphColour(0x30, 0x30, 0x30);

QPainterPath triangle(QPointF a, QPointF b, QPointF c) {
    QPainterPath path(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    return path;
}

void drawPlay(QPainter& painter) { painter.drawPath(triangle({6, 4}, {16, 10}, {6, 16})); }

void drawStop(QPainter& painter) {
    painter.drawRect(QRectF(5, 4, 3.5, 12));
    painter.drawRect(QRectF(11.5, 4, 3.5, 12));
}

void drawPrevious(QPainter& painter) {
    painter.drawRect(QRectF(4, 5, 2, 10));
    painter.drawPath(triangle({16, 5}, {7, 10}, {16, 15}));
}

void drawNext(QPainter& painter) {
    painter.drawRect(QRectF(14, 5, 2, 10));
    painter.drawPath(triangle({4, 5}, {13, 10}, {4, 15}));
}

void drawController(QPainter& painter) {
    painter.drawRoundedRect(QRectF(3, 6, 14, 8), 2, 2);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(5, 9.25, 10, 1.5));
}

// An L at each corner: bent at the corner (enter full screen), or bent towards the middle
// (leave it).
void drawCorners(QPainter& painter, bool bentAtCorner) {
    constexpr qreal edge = 3, arm = 5, far = imageExtent - edge;
    painter.setPen(QPen(glyphColour, 2));
    painter.setBrush(Qt::NoBrush);
    for (const QPointF corner : {QPointF(edge, edge), QPointF(far, edge), QPointF(far, far), QPointF(edge, far)}) {
        const QPointF inwards(corner.x() < imageExtent / 2 ? arm : -arm, corner.y() < imageExtent / 2 ? arm : -arm);
        const QPointF bend = bentAtCorner ? corner : corner + inwards;
        const QPointF ends[2] = {bentAtCorner ? QPointF(corner.x(), corner.y() + inwards.y()) : QPointF(corner.x(), bend.y()),
                                 bentAtCorner ? QPointF(corner.x() + inwards.x(), corner.y()) : QPointF(bend.x(), corner.y())};
        const QPointF line[3] = {ends[0], bend, ends[1]};
        painter.drawPolyline(line, 3);
    }
}

using Drawing = std::function<void(QPainter&)>;

const std::map<QString, Drawing>& drawings() {
    static const std::map<QString, Drawing> table = {
        {QStringLiteral("btn_ctrl_play"), drawPlay},
        {QStringLiteral("btn_ctrl_stop"), drawStop},
        {QStringLiteral("btn_ctrl_prev"), drawPrevious},
        {QStringLiteral("btn_ctrl_next"), drawNext},
        {QStringLiteral("btn_ctrl_controller"), drawController},
        {QStringLiteral("btn_window_full_on"), [](QPainter& painter) { drawCorners(painter, true); }},
        {QStringLiteral("btn_window_full_off"), [](QPainter& painter) { drawCorners(painter, false); }},
    };
    return table;
}

}  // namespace

QIcon playerButtonImage(const QString& imageName) {
    const auto drawing = drawings().find(imageName);
    if (drawing == drawings().end()) return {};
    QPixmap image(imageExtent, imageExtent);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glyphColour);
    drawing->second(painter);
    painter.end();
    return QIcon(image);
}

}  // namespace cinebrook
