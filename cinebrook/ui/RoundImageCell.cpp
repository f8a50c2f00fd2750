#include "RoundImageCell.h"

#include "CellAttributeExtension.h"
#include "ItemRoles.h"
#include "ThumbsExtension.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>

namespace cinebrook {

namespace {

// Large enough that no thumbnail is ever shrunk when asked for its own size.
constexpr QSize naturalSizeBound(1 << 14, 1 << 14);

void drawMissingBadge(QPainter& painter, const QRectF& pictureRect) {
    const QSizeF markSize = cellAttributeExtension_::sizeFromString(QStringLiteral("?"), QApplication::font());
    if (pictureRect.width() <= markSize.width() + 8 || pictureRect.height() <= markSize.height() + 4) return;
    cellAttributeExtension_::drawLabelAndString(painter, pictureRect, QStringLiteral("?"), 10, Qt::white,
                                                *cellAttributeExtension_::getLabelColor(1),
                                                cellAttributeExtension_::alignRight,
                                                cellAttributeExtension_::valignBottom, 6, 1, 5.0);
}

}  // namespace

void RoundImageCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();

    painter->save();
    painter->setClipRect(option.rect);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    const QVariant thumbsPath = index.data(itemRoles::thumbsPathRole);
    const QPixmap picture =
        thumbsPath.isValid() ? thumbsExtension_::getThumbsImage(thumbsPath.toString(), false).pixmap(naturalSizeBound) : QPixmap();
    if (!picture.isNull()) {
        const QRectF frame = option.rect;
        const QSizeF fitted = cellAttributeExtension_::setCellImageSize(picture.deviceIndependentSize(), frame.size(), QSizeF(2, 2));
        const QRectF pictureRect = cellAttributeExtension_::setCellImageRoundRect(fitted, frame);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setClipPath(cellAttributeExtension_::setRoundPathForRect(pictureRect, 5.0), Qt::IntersectClip);
        const QRectF drawnRect(pictureRect.topLeft(), fitted);
        painter->drawPixmap(drawnRect, picture, QRectF(picture.rect()));
        painter->restore();
        if (index.data(itemRoles::fileMissingRole).toBool()) drawMissingBadge(*painter, drawnRect);
    }
    painter->restore();
}

}  // namespace cinebrook
