/*
 * A delegate that paints the usual item background with text and icon stripped. It then draws the
 * row's thumbnail from the decode cache through the shared round-thumbnail routine, with painter
 * state saved and clipped to the cell.
 */
#include "RoundImageCell.h"

#include "ItemRoles.h"
#include "RoundThumbnail.h"
#include "ThumbnailDecodeCache.h"
#include "UserDefaultsExtension.h"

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
    if (thumbsPath.isValid()) {
        const std::optional<QIcon> thumbnail = ThumbnailDecodeCache::shared().icon(thumbsPath.toString());
        // A cache miss gives a placeholder at the default thumbnail size, so the cell keeps a
        // drawn shape until the decoded icon is ready.
        const QPixmap picture = thumbnail ? roundThumbnail_::naturalPixmap(*thumbnail)
                                          : ThumbnailDecodeCache::placeholder(userDefaultsExtension_::defaultThumbsSize());
        roundThumbnail_::draw(*painter, option.rect, picture, index.data(itemRoles::fileMissingRole).toBool(),
                              roundThumbnail_::tableBadgeWidthMargin);
    }
    painter->restore();
}

}  // namespace cinebrook
