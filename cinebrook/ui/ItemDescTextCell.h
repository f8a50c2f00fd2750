#pragma once

#include <QStyledItemDelegate>

namespace cinebrook {

// The "description" column of the item table: the title on its label colour, then the time
// line and the size line, each left out when the row is too low for it. The three come as
// one text split at tabs (itemRoles::descriptionRole). Font sizes follow "optFontSizeList"
// at every drawing.
class ItemDescTextCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // How high the title, the time line and the size line stand at that list font size, the
    // gaps between them included.
    static qreal linesHeight(qreal fontSize);
};

}  // namespace cinebrook
