#include "RoundImageCell.h"

#include "ItemRoles.h"
#include "RoundThumbnail.h"
#include "ThumbsExtension.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>

namespace cinebrook {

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
    if (thumbsPath.isValid())
        roundThumbnail_::draw(*painter, option.rect,
                              roundThumbnail_::naturalPixmap(thumbsExtension_::getThumbsImage(thumbsPath.toString(), false)),
                              index.data(itemRoles::fileMissingRole).toBool(), roundThumbnail_::tableBadgeWidthMargin);
    painter->restore();
}

}  // namespace cinebrook
