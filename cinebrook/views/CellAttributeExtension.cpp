/*
 * Geometry and painting helpers for thumbnails and coloured labels. setCellImageSize fits an
 * image, and setCellImageRect and setCellImageRoundRect place it in the frame. drawLabelAndString
 * combines fontOfSize, sizeFromString, the alignment helpers and setRoundPathForRect to paint one
 * label. The label colours come from one fixed table, read by index for drawing and walked in
 * order for menus and the number-to-components map.
 */
#include "CellAttributeExtension.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cmath>

namespace cinebrook::cellAttributeExtension_ {

namespace {

struct LabelColorEntry {
    const char* name;
    const char* components;  // "" for "None"
};

// The index is the label number; entry 0 has no colour, so getLabelColor and labelColorDict skip
// it while labelColorList still lists it by name.
constexpr std::array<LabelColorEntry, 8> labelColorTable{{
    {"None", ""},
    {"Red", "1.0:0.0:0.0:0.8"},
    {"Orange", "1.0:0.5:0.0:0.8"},
    {"Yellow", "1.0:1.0:0.0:0.8"},
    {"Green", "0.0:1.0:0.0:0.8"},
    {"Blue", "0.0:0.5:1.0:0.8"},
    {"Purple", "0.5:0.0:0.5:0.8"},
    {"Gray", "0.5:0.5:0.5:0.8"},
}};

std::optional<QColor> colorFromComponents(const QString& components) {
    const QStringList parts = components.split(QLatin1Char(':'));
    // Anything but four colon-separated parts gives no colour; a part that is not a number reads
    // as 0.
    if (parts.size() != 4) return std::nullopt;
    QColor color;
    color.setRgbF(parts[0].toFloat(), parts[1].toFloat(), parts[2].toFloat(), parts[3].toFloat());
    return color;
}

qreal alignedX(const QRectF& rect, qreal textWidth, int align, int hPadding) {
    switch (align) {
    case alignLeft: return rect.x() + hPadding;
    case alignRight: return rect.x() + rect.width() - textWidth - hPadding;
    // Any other code centres and ignores the padding.
    default: return rect.x() + (rect.width() - textWidth) / 2;
    }
}

qreal alignedY(const QRectF& rect, qreal textHeight, int valign, int vPadding) {
    switch (valign) {
    case valignBottom: return rect.y() + rect.height() - textHeight - vPadding;
    case valignTop: return rect.y() + vPadding;
    default: return rect.y() + (rect.height() - textHeight) / 2;
    }
}

}  // namespace

QSizeF setCellImageSize(QSizeF imageSize, QSizeF frameSize, QSizeF paddingSize) {
    const qreal availableWidth = std::max<qreal>(1, frameSize.width() - 2 * paddingSize.width());
    const qreal availableHeight = std::max<qreal>(1, frameSize.height() - 2 * paddingSize.height());
    qreal w = std::max<qreal>(1, imageSize.width());
    qreal h = std::max<qreal>(1, imageSize.height());
    // Enlarges only when strictly smaller in both directions: 20 x 10 with 100 x 50 available
    // scales by 5 to 100 x 50, but 100 x 10 there is left as it is.
    if (w < availableWidth && h < availableHeight) {
        const qreal scale = std::min(availableWidth / w, availableHeight / h);
        w *= scale;
        h *= scale;
    } else {
        if (w > availableWidth) {
            h *= availableWidth / w;
            w = availableWidth;
        }
        // Checked after the width fit, since that fit may leave the height too tall: 200 x 400 in
        // 100 x 100 becomes 100 x 200, then 50 x 100.
        if (h > availableHeight) {
            w *= availableHeight / h;
            h = availableHeight;
        }
    }
    return {std::max<qreal>(1, w), std::max<qreal>(1, h)};
}

QRectF setCellImageRect(QSizeF size, const QRectF& frameRect) {
    // Offsets and size are floored separately: a size 61.5 wide in a frame 100 wide gives x 19 and
    // width 61.
    return {std::floor((frameRect.width() - size.width()) / 2), std::floor((frameRect.height() - size.height()) / 2),
            std::floor(size.width()), std::floor(size.height())};
}

QRectF setCellImageRoundRect(QSizeF size, const QRectF& frameRect) {
    return setCellImageRect(size, frameRect).translated(frameRect.topLeft());
}

// Read from the table itself: every cell with a label asks on each paint.
std::optional<QColor> getLabelColor(int labelColorNo) {
    // 0 is the colourless entry, so only 1..7 reach the table lookup.
    if (labelColorNo <= 0 || labelColorNo >= static_cast<int>(labelColorTable.size())) return std::nullopt;
    return colorFromComponents(QLatin1String(labelColorTable[static_cast<std::size_t>(labelColorNo)].components));
}

QStringList labelColorList() {
    QStringList list;
    for (std::size_t number = 0; number < labelColorTable.size(); ++number)
        list << QStringLiteral("%1,%2,").arg(QLatin1String(labelColorTable[number].name)).arg(number);
    return list;
}

QMap<int, QString> labelColorDict() {
    QMap<int, QString> dict;
    // Starts at 1, leaving out the colourless entry.
    for (std::size_t number = 1; number < labelColorTable.size(); ++number)
        dict.insert(static_cast<int>(number), QLatin1String(labelColorTable[number].components));
    return dict;
}

QFont fontOfSize(qreal points, bool bold) {
    QFont font = QGuiApplication::font();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen this falls back to 96 dots per inch. At 96, 12 requested points
    // become 12 × 72 / 96 = 9 Qt points, which is 12 logical pixels.
    const qreal dotsPerInch = screen ? screen->logicalDotsPerInchY() : 96.0;
    font.setPointSizeF(std::max<qreal>(0.5, points * 72.0 / dotsPerInch));
    font.setBold(bold);
    return font;
}

QSizeF sizeFromString(const QString& text, const QFont& font) {
    if (text.isEmpty()) return {0, 0};
    const QFontMetricsF metrics(font);
    return {metrics.horizontalAdvance(text), metrics.height()};
}

QPainterPath setRoundPathForRect(const QRectF& rect, qreal radius) {
    // Negative radii become 0.
    const qreal limited = std::clamp<qreal>(radius, 0, std::min(rect.width(), rect.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(rect, limited, limited);
    return path;
}

void drawLabelAndString(QPainter& painter, const QRectF& rect, const QString& text, int fontSize,
                        const QColor& fontColor, const QColor& labelColor, int align, int valign,
                        int hPadding, int vPadding, qreal radius) {
    // The int size goes through fontOfSize, so 12 means 12 logical pixels.
    const QFont font = fontOfSize(fontSize, true);
    const QSizeF textSize = sizeFromString(text, font);
    const QPointF textOrigin(alignedX(rect, textSize.width(), align, hPadding),
                             alignedY(rect, textSize.height(), valign, vPadding));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The label reaches 5 past the text on each side while the padding is measured to the text, so
    // with alignRight and hPadding 6 the label's right edge sits 1 inside the rectangle's.
    painter.fillPath(setRoundPathForRect(QRectF(textOrigin.x() - 5, textOrigin.y(), textSize.width() + 10, textSize.height()), radius),
                     labelColor);
    painter.setFont(font);
    painter.setPen(fontColor);
    painter.drawText(QRectF(textOrigin, textSize), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    // save and restore keep the caller's antialiasing hint, font and pen.
    painter.restore();
}

}  // namespace cinebrook::cellAttributeExtension_
