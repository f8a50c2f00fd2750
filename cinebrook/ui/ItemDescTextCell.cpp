/*
 * Paints an item's description cell: the style's panel background, an optional rounded label patch
 * behind the title, then up to three single-line texts taken from the tab-split description. The
 * fonts come from the application font at the list font size, read at every paint: the title is
 * one point larger, the two info lines half a point smaller, and none goes below 1 point.
 * linesHeight uses the same fonts and gaps, so a row made that high fits all three lines.
 */
#include "ItemDescTextCell.h"

#include "CellAttributeExtension.h"
#include "ItemRoles.h"
#include "UserDefaultsExtension.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace cinebrook {

namespace {

struct TextAttributes {
    QFont font;
    QColor color;
};

QFont fontOfSize(qreal pointSize) {
    QFont font = QApplication::font();
    // Example: a list size of 0.5 gives the info font 0 points, raised here to 1.
    font.setPointSizeF(std::max<qreal>(1, pointSize));
    return font;
}

QFont titleFont(qreal fontSize) { return fontOfSize(fontSize + 1); }
QFont infoFont(qreal fontSize) { return fontOfSize(fontSize - 0.5); }

qreal lineHeight(const QString& text, const QFont& font) {
    return cellAttributeExtension_::sizeFromString(text, font).height();
}

// The space between the title and the time line, and between the time and size lines.
constexpr qreal titleGap = 5;
constexpr qreal infoGap = 2;

// Plain text only, cut at the tail when wider than the cell: a title is never markup.
void drawLine(QPainter& painter, const QRectF& rect, const QString& text, const TextAttributes& attrs) {
    const QString shown = QFontMetricsF(attrs.font).elidedText(text, Qt::ElideRight, rect.width());
    painter.setFont(attrs.font);
    painter.setPen(attrs.color);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

}  // namespace

void ItemDescTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();

    const QRectF frame = option.rect;
    const bool isExist = !index.data(itemRoles::fileMissingRole).toBool();
    const bool highlighted = option.state.testFlag(QStyle::State_Selected);
    const qreal fontSize = userDefaultsExtension_::defaultFloatValue(QStringLiteral("optFontSizeList"));
    // The title turns gray when the item's file is missing, unless the row is selected, where all
    // text is white.
    const TextAttributes title{titleFont(fontSize), highlighted ? Qt::white : (isExist ? Qt::black : Qt::gray)};
    const TextAttributes info{infoFont(fontSize), highlighted ? Qt::white : Qt::gray};

    // value() gives an empty string for a missing part, so a description without tabs has empty
    // info lines.
    const QStringList parts = index.data(itemRoles::descriptionRole).toString().split(QLatin1Char('\t'));
    const QString titleText = parts.value(0);
    const QString line1 = parts.value(1);
    const QString line2 = parts.value(2);
    const QSizeF titleSize = cellAttributeExtension_::sizeFromString(titleText, title.font);
    const qreal th = titleSize.height();
    const qreal t1 = lineHeight(line1, info.font);
    const qreal t2 = lineHeight(line2, info.font);
    // Text starts 2 px in from the cell's left edge.
    const qreal x = frame.x() + 2;
    const qreal width = frame.width() - 2;

    painter->save();
    painter->setClipRect(option.rect);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    const std::optional<QColor> labelColor =
        cellAttributeExtension_::getLabelColor(index.data(itemRoles::labelColorNoRole).toInt());
    if (labelColor) {
        // The patch is the title width plus 5, or the title height when the measured size is null,
        // never wider than the cell, and only as high as the title line.
        const qreal labelWidth = std::min(titleSize.isNull() ? th : titleSize.width() + 5, frame.width());
        // Antialiasing is set inside the save and restore, so it ends with this cell.
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(cellAttributeExtension_::setRoundPathForRect(QRectF(x, frame.y(), labelWidth, th), 8.0), *labelColor);
    }

    drawLine(*painter, QRectF(x, frame.y(), width, th), titleText, title);
    // Example with title height 16 and info height 13: the time line needs a row of 34 and is
    // drawn 21 px down; the size line appears from a row height of 47 and is drawn 36 px down.
    if (frame.height() >= th + t1 + titleGap) drawLine(*painter, QRectF(x, frame.y() + th + titleGap, width, t1), line1, info);
    if (frame.height() >= th + t1 + titleGap + t2)
        drawLine(*painter, QRectF(x, frame.y() + th + titleGap + t1 + infoGap, width, t2), line2, info);
    painter->restore();
}

// A line's height does not depend on its text.
qreal ItemDescTextCell::linesHeight(qreal fontSize) {
    const QString sample = QStringLiteral("X");
    const qreal info = lineHeight(sample, infoFont(fontSize));
    // Example with title 16 and info 13: 16 + 5 + 13 + 2 + 13 = 49.
    return lineHeight(sample, titleFont(fontSize)) + titleGap + info + infoGap + info;
}

}  // namespace cinebrook
