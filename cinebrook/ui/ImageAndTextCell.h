#pragma once

#include <QStyledItemDelegate>

namespace cinebrook {

// The title column of the playlist tree: the node's icon at the left, its title beside it,
// and the label colour behind both. The title is edited in place beside the icon.
// Values come from the roles of ItemRoles.h (title, icon, label colour number).
class ImageAndTextCell : public QStyledItemDelegate {
public:
    // The gap between the icon and the title.
    static constexpr int blankText = 6;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the icon of that size goes in a cell frame; empty without an icon.
    static QRect imageFrameForCellFrame(const QRect& cellFrame, const QSize& iconSize);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QSize iconSize(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

}  // namespace cinebrook
