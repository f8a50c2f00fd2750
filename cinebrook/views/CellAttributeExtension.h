#pragma once

#include <QColor>
#include <QFont>
#include <QMap>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;

namespace cinebrook {

// Shared drawing of library pictures and labels: every thumbnail is fitted, centred and
// clipped to a rounded rectangle the same way, and every item or playlist may carry one of
// seven label colours. Rectangles are in the painter's coordinates (y grows downwards).
// Stateless.
namespace cellAttributeExtension_ {

// Scales the image to the frame less the padding on each side, keeping its aspect ratio:
// enlarged when smaller in both directions, shrunk when too big; never below 1 x 1, not rounded.
QSizeF setCellImageSize(QSizeF imageSize, QSizeF frameSize, QSizeF paddingSize);
// The size centred in the frame, floored to whole points; origin relative to the frame's.
QRectF setCellImageRect(QSizeF size, const QRectF& frameRect);
// The same rectangle with the frame's origin added.
QRectF setCellImageRoundRect(QSizeF size, const QRectF& frameRect);

// Label colours 1..7 (80 % opaque); nothing for 0, negatives and unknown numbers.
std::optional<QColor> getLabelColor(int labelColorNo);
// "None,0," .. "Gray,7,": name and number for label menus, in table order.
QStringList labelColorList();
// 1..7 -> "red:green:blue:alpha".
QMap<int, QString> labelColorDict();

// The application font at a size given in points of one logical pixel each (Qt's points are
// 1/72 inch, a third larger on a screen of 96 dots per inch).
QFont fontOfSize(qreal points, bool bold = false);
// The size of the text in the font; the zero size for the empty text.
QSizeF sizeFromString(const QString& text, const QFont& font);
// A rounded rectangle; the radius is limited to half the shorter side.
QPainterPath setRoundPathForRect(const QRectF& rect, qreal radius);

// Alignment codes of drawLabelAndString.
constexpr int alignLeft = 1;      // horizontal: left; other values centre
constexpr int alignRight = 2;     // horizontal: right
constexpr int valignBottom = 1;   // vertical: the bottom edge
constexpr int valignTop = 2;      // vertical: the top edge; other values centre

// Draws the text in the bold application font of the given size (fontOfSize) on a rounded label of the
// label colour, 5 points wider than the text on each side and exactly as tall.
void drawLabelAndString(QPainter& painter, const QRectF& rect, const QString& text, int fontSize,
                        const QColor& fontColor, const QColor& labelColor, int align, int valign,
                        int hPadding, int vPadding, qreal radius);

}  // namespace cellAttributeExtension_
}  // namespace cinebrook
