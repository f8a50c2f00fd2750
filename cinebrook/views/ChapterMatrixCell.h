#pragma once

#include "ChapterListEntry.h"
#include "MatrixCell.h"

#include <optional>

namespace cinebrook {

// A cell of the chapter grid: a chapter's picture (or the sound or no-image picture) and its
// start time as the title, in the cell less 2.5 on every side; no shadow, badge, label colour
// or time line.
class ChapterMatrixCell : public MatrixCell {
public:
    static constexpr qreal boxInset = 2.5;

    ChapterMatrixCell(std::optional<ChapterListEntry> itemObject, int itemIndex, bool isEnabled, bool isExist);

    const std::optional<ChapterListEntry>& itemObject() const { return itemObject_; }
    void setItemObject(std::optional<ChapterListEntry> itemObject) { itemObject_ = std::move(itemObject); }

protected:
    bool hasItem() const override { return itemObject_.has_value(); }
    QRectF boxRect(const QRectF& cellFrame) const override {
        return cellFrame.adjusted(boxInset, boxInset, -boxInset, -boxInset);
    }
    ItemFacts itemFacts() const override;
    QIcon itemImage() const override;
    Look look() const override { return {false, false, false, false}; }

private:
    std::optional<ChapterListEntry> itemObject_;
};

}  // namespace cinebrook
