#include "RecordMatrixCell.h"

#include "RecordKeys.h"
#include "ThumbsExtension.h"

#include <QIcon>

namespace cinebrook {

RecordMatrixCell::RecordMatrixCell(ObjectRef itemObject, int itemIndex, bool isEnabled, bool isExist)
    : MatrixCell(itemIndex, isEnabled, isExist), itemObject_(std::move(itemObject)) {}

bool RecordMatrixCell::hasItem() const { return itemObject_ && !itemObject_->isDeleted(); }

MatrixCell::ItemFacts RecordMatrixCell::itemFacts() const {
    return {itemObject_->stringValue(recordKeys::title), itemObject_->integerValue(recordKeys::playTime),
            itemObject_->boolValue(recordKeys::hasImage), static_cast<int>(itemObject_->integerValue(recordKeys::labelColorNo))};
}

QIcon RecordMatrixCell::itemImage() const {
    const QString thumbsPath = thumbsExtension_::getThumbsImagePath(itemObject_->stringValue(recordKeys::uniqueId));
    return thumbsExtension_::getThumbsImage(thumbsPath, isSound(itemFacts()));
}

}  // namespace cinebrook
