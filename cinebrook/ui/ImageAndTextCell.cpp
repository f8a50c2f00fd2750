/*
 * Draws a playlist tree cell as the style's item panel, an optional rounded label-colour patch,
 * the node's icon and its title beside it. paint, sizeHint and updateEditorGeometry all measure
 * the icon through iconSize and place the title through titleFrame, so the drawn title and the
 * in-place editor begin at the same x. The style comes from the view's widget when there is one,
 * else from the application.
 */
#include "ImageAndTextCell.h"

#include "CellAttributeExtension.h"
#include "ItemRoles.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace cinebrook {

namespace {

QStyle* styleFor(const QStyleOptionViewItem& option) {
    return option.widget ? option.widget->style() : QApplication::style();
}

// A role value that is not an icon gives the null icon, which iconSize turns into a zero size.
QIcon nodeIcon(const QModelIndex& index) { return qvariant_cast<QIcon>(index.data(itemRoles::iconRole)); }

// The frame right of the icon part: where the title is drawn and edited.
QRect titleFrame(const QRect& cellFrame, const QSize& iconSize) {
    // Example: a 16 px wide icon puts the title 16 + 6 = 22 px right of the cell's left edge;
    // without an icon the width is 0 and the title still starts 6 px in.
    return cellFrame.adjusted(iconSize.width() + ImageAndTextCell::blankText, 0, 0, 0);
}

// The patch starts at the cell's left edge. It is the text width plus 6, or the frame height when
// the measured size is null, plus the icon and gap when there is an icon, and never wider than the
// cell. Example: text 50, icon 16 gives 56 + 22 = 78.
void drawLabel(QPainter& painter, const QRect& frame, const QString& title, const QFont& font, const QSize& iconSize,
               const QColor& labelColor) {
    const QSizeF textSize = cellAttributeExtension_::sizeFromString(title, font);
    qreal width = textSize.isNull() ? frame.height() : textSize.width() + 6;
    if (!iconSize.isEmpty()) width += iconSize.width() + ImageAndTextCell::blankText;
    width = std::min<qreal>(width, frame.width());
    // save and restore keep antialiasing from staying on for the icon and title drawn after it.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(cellAttributeExtension_::setRoundPathForRect(QRectF(frame.x(), frame.y(), width, frame.height()), 8.0),
                     labelColor);
    painter.restore();
}

// Plain text only, cut at the tail when too wide: a title is never markup.
void drawTitle(QPainter& painter, const QRect& frame, const QStyleOptionViewItem& option) {
    // 2 px of room on each side keeps the text off the editor's and the patch's edges.
    const QRectF textRect = QRectF(frame).adjusted(2, 0, -2, 0);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter.setFont(option.font);
    painter.setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QString shown = QFontMetricsF(option.font).elidedText(option.text, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace

// The icon is centred vertically, rounding down the page: a 21 px cell with a 16 px icon gives
// ceil(2.5) = 3, so it sits 3 px below the top, and 3 px in from the left.
QRect ImageAndTextCell::imageFrameForCellFrame(const QRect& cellFrame, const QSize& iconSize) {
    if (iconSize.isEmpty()) return {};
    const int top = cellFrame.y() + static_cast<int>(std::ceil((cellFrame.height() - iconSize.height()) / 2.0));
    return {QPoint(cellFrame.x() + 3, top), iconSize};
}

QSize ImageAndTextCell::iconSize(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QIcon icon = nodeIcon(index);
    // No icon gives a zero size, so the title frame begins just after the gap.
    if (icon.isNull()) return {0, 0};
    // A view gives its icon size; painted on its own the cell uses the style's small icons.
    const int smallIcon = styleFor(option)->pixelMetric(QStyle::PM_SmallIconSize, &option, option.widget);
    const QSize wanted = option.decorationSize.isValid() ? option.decorationSize : QSize(smallIcon, smallIcon);
    // actualSize may give less than wanted when the icon has no larger image, never more.
    return icon.actualSize(wanted);
}

void ImageAndTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // initStyleOption fills text, font and state from the index; the background copy loses text
    // and icon so drawPrimitive paints only the selection and hover panel, and the cell draws both
    // itself.
    QStyleOptionViewItem prepared = option;
    initStyleOption(&prepared, index);
    QStyleOptionViewItem background = prepared;
    background.text.clear();
    background.icon = QIcon();

    const QRect frame = option.rect;
    const QSize icon = iconSize(option, index);
    painter->save();
    // The clip keeps the label patch and the title inside this cell.
    painter->setClipRect(frame);
    styleFor(option)->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, option.widget);
    // Drawn after the background and before icon and title, so the colour lies behind both.
    if (const auto labelColor = cellAttributeExtension_::getLabelColor(index.data(itemRoles::labelColorNoRole).toInt()))
        drawLabel(*painter, frame, prepared.text, prepared.font, icon, *labelColor);
    if (!icon.isEmpty()) {
        // A cell of a disabled view shows its icon in the disabled mode.
        const QIcon::Mode mode = option.state.testFlag(QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled;
        nodeIcon(index).paint(painter, imageFrameForCellFrame(frame, icon), Qt::AlignCenter, mode);
    }
    drawTitle(*painter, titleFrame(frame, icon), prepared);
    painter->restore();
}

QSize ImageAndTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem textOnly = option;
    initStyleOption(&textOnly, index);
    textOnly.features &= ~QStyleOptionViewItem::HasDecoration;
    textOnly.icon = QIcon();
    textOnly.decorationSize = QSize();
    // The style measures the text alone; the icon width and 3 px are then added to the width, the
    // height is left as the style gave it.
    const QSize textSize = styleFor(option)->sizeFromContents(QStyle::CT_ItemViewItem, &textOnly, QSize(), option.widget);
    return textSize + QSize(iconSize(option, index).width() + 3, 0);
}

void ImageAndTextCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
    // The editor covers exactly the title frame, so typing happens where the title is drawn and
    // the icon stays visible.
    editor->setGeometry(titleFrame(option.rect, iconSize(option, index)));
}

}  // namespace cinebrook
