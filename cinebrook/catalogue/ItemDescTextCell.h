#pragma once

#include <QStyledItemDelegate>

namespace cinebrook {

// The "description" column of the item table: the title on its label colour, then the play
// time and the file size, each line left out when the row is too low for it. Font sizes
// follow "optFontSizeList" at every drawing. Values come from the roles of ItemRoles.h.
class ItemDescTextCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace cinebrook
