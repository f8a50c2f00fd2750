#pragma once

#include <QStyledItemDelegate>

namespace cinebrook {

// The "image" column of the item table: the thumbnail fitted and centred in the cell less
// 2 points on each side, clipped to a rounded frame, with a red "?" badge in its bottom right
// corner when the item's file is missing and the picture is big enough to hold it.
// Values come from the roles of ItemRoles.h; without a thumbnail path nothing is drawn. The
// picture comes from the shared thumbnail cache: until a worker has decoded it, a grey
// placeholder of the thumbnail box stands in, and the table repaints when it arrives.
class RoundImageCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace cinebrook
