/*
 * Draws the player's button icons at run time instead of loading them from files. A table built on
 * first use maps each name to a drawing routine and a colour. playerButtonImage looks up the name
 * and paints that routine on a 20-by-20 transparent pixmap, with antialiasing, no pen and the
 * entry's colour as the brush. The routines draw in that fixed 20-unit space and take their colour
 * from the brush, so the ones that stroke lines build a pen from the brush colour first.
 */
#include "PlayerButtonImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <map>

namespace cinebrook {

namespace {

// Side of the square each glyph is drawn in; the mirrored drawings flip x around this width.
constexpr int imageExtent = 20;
// Dark glyphs for the player window's light bar, light ones for the dark floating panel.
const QColor glyphColour(0x30, 0x30, 0x30);
const QColor hudGlyphColour(0xf2, 0xf2, 0xf2);
const QColor hudOffColour(0x8c, 0x8c, 0x8c);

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

// The brush is switched to white for the inner bar, so that bar is white whatever the entry's
// colour.
void drawController(QPainter& painter) {
    painter.drawRoundedRect(QRectF(3, 6, 14, 8), 2, 2);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(5, 9.25, 10, 1.5));
}

// An L at each corner: bent at the corner (enter full screen), or bent towards the middle
// (leave it).
void drawCorners(QPainter& painter, bool bentAtCorner) {
    // far is 17. For the top-left corner (3,3), inwards is (5,5). Bent at the corner, the polyline
    // runs (3,8), (3,3), (8,3); otherwise it runs (3,8), (8,8), (8,3). Corners at 17 on an axis
    // get -5 on that axis.
    constexpr qreal edge = 3, arm = 5, far = imageExtent - edge;
    // These are open polylines, so they are stroked with a 2-wide pen in the brush colour, and the
    // brush is cleared so nothing is filled.
    painter.setPen(QPen(painter.brush().color(), 2));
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

// Two triangles pointing the same way, with a bar at their tips for a jump to an item.
void drawDoubleTriangle(QPainter& painter, bool forward, bool withBar) {
    // Pointing back, x(3) is 17 and x(16) is 4, so the tips sit at 10.5 and 4 and the bar from 2.5
    // to 4 meets the outer tip, as the forward bar from 16 to 17.5 does.
    const auto x = [forward](qreal left) { return forward ? left : imageExtent - left; };
    painter.drawPath(triangle({x(3), 5}, {x(9.5), 10}, {x(3), 15}));
    painter.drawPath(triangle({x(9.5), 5}, {x(16), 10}, {x(9.5), 15}));
    if (withBar) painter.drawRect(QRectF(forward ? 16 : 2.5, 5, 1.5, 10));
}

// One triangle against a bar: to the start or the end of the movie.
void drawToEdge(QPainter& painter, bool toEnd) {
    // To the end, the tip is at 13 and the bar covers 13 to 15; to the start, x(13) is 7, so the
    // tip is at 7 and the bar covers 5 to 7.
    const auto x = [toEnd](qreal left) { return toEnd ? left : imageExtent - left; };
    painter.drawPath(triangle({x(5), 5}, {x(13), 10}, {x(5), 15}));
    painter.drawRect(QRectF(toEnd ? 13 : 5, 5, 2, 10));
}

void drawClose(QPainter& painter) {
    // The cross has no area to fill, so it is drawn as two round-capped strokes in the brush
    // colour.
    painter.setPen(QPen(painter.brush().color(), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(6, 6), QPointF(14, 14));
    painter.drawLine(QPointF(14, 6), QPointF(6, 14));
}

// A loop with its arrow head; a stroke through its middle for playing one item again.
void drawRepeat(QPainter& painter, bool one) {
    // The loop is stroked and its head filled, so pen and brush are swapped between the two steps
    // in the same colour.
    const QColor colour = painter.brush().color();
    painter.setPen(QPen(colour, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(3, 5.5, 14, 9), 4, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(triangle({9, 3}, {13, 5.5}, {9, 8}));
    if (one) painter.drawRect(QRectF(9.2, 8, 1.6, 5));
}

using Drawing = std::function<void(QPainter&)>;

struct Picture {
    Drawing drawing;
    QColor colour;
};

// Built on the first call and kept for the program's life; lookups match the name exactly. Several
// names share a routine and differ only in colour; "btn_repeat_off" and "btn_repeat_all" share a
// drawing and differ only by the dimmed colour.
const std::map<QString, Picture>& pictures() {
    static const std::map<QString, Picture> table = {
        {QStringLiteral("btn_ctrl_play"), {drawPlay, glyphColour}},
        {QStringLiteral("btn_ctrl_stop"), {drawStop, glyphColour}},
        {QStringLiteral("btn_ctrl_prev"), {drawPrevious, glyphColour}},
        {QStringLiteral("btn_ctrl_next"), {drawNext, glyphColour}},
        {QStringLiteral("btn_ctrl_controller"), {drawController, glyphColour}},
        {QStringLiteral("btn_window_full_on"), {[](QPainter& painter) { drawCorners(painter, true); }, glyphColour}},
        {QStringLiteral("btn_window_full_off"), {[](QPainter& painter) { drawCorners(painter, false); }, glyphColour}},
        {QStringLiteral("hud_btn_play"), {drawPlay, hudGlyphColour}},
        {QStringLiteral("hud_btn_stop"), {drawStop, hudGlyphColour}},
        {QStringLiteral("hud_btn_full_on"), {[](QPainter& painter) { drawCorners(painter, true); }, hudGlyphColour}},
        {QStringLiteral("hud_btn_full_off"), {[](QPainter& painter) { drawCorners(painter, false); }, hudGlyphColour}},
        {QStringLiteral("hud_btn_prev"), {[](QPainter& painter) { drawDoubleTriangle(painter, false, true); }, hudGlyphColour}},
        {QStringLiteral("hud_btn_next"), {[](QPainter& painter) { drawDoubleTriangle(painter, true, true); }, hudGlyphColour}},
        {QStringLiteral("hud_btn_seek_prev"), {[](QPainter& painter) { drawDoubleTriangle(painter, false, false); }, hudGlyphColour}},
        {QStringLiteral("hud_btn_seek_next"), {[](QPainter& painter) { drawDoubleTriangle(painter, true, false); }, hudGlyphColour}},
        {QStringLiteral("hud_btn_seek_start"), {[](QPainter& painter) { drawToEdge(painter, false); }, hudGlyphColour}},
        {QStringLiteral("hud_btn_seek_end"), {[](QPainter& painter) { drawToEdge(painter, true); }, hudGlyphColour}},
        {QStringLiteral("hud_btn_close"), {drawClose, hudGlyphColour}},
        {QStringLiteral("btn_repeat_off"), {[](QPainter& painter) { drawRepeat(painter, false); }, hudOffColour}},
        {QStringLiteral("btn_repeat_all"), {[](QPainter& painter) { drawRepeat(painter, false); }, hudGlyphColour}},
        {QStringLiteral("btn_repeat_one"), {[](QPainter& painter) { drawRepeat(painter, true); }, hudGlyphColour}},
    };
    return table;
}

}  // namespace

QIcon playerButtonImage(const QString& imageName) {
    const auto picture = pictures().find(imageName);
    // A name that is not in the table gives a null icon, not a blank image.
    if (picture == pictures().end()) return {};
    QPixmap image(imageExtent, imageExtent);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(picture->second.colour);
    picture->second.drawing(painter);
    // The painter is ended before the pixmap is wrapped in the icon.
    painter.end();
    return QIcon(image);
}

}  // namespace cinebrook
