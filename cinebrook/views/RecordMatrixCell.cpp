/*
 * Feeds a library record to the shared cell drawing: title, play time, image flag and label colour
 * number come from the record's keys, and the thumbnail path from its unique id, loaded directly
 * by itemImage or through the shared decode cache by itemImageIfReady.
 */
#include "RecordMatrixCell.h"

#include "ImageAttributeExtension.h"
#include "PictureFolderSupport.h"
#include "RecordKeys.h"
#include "ThumbnailDecodeCache.h"
#include "UserDefaultsExtension.h"
#include "ThumbsExtension.h"

#include <QIcon>

#include <algorithm>
#include <cmath>

namespace cinebrook {

RecordMatrixCell::RecordMatrixCell(ObjectRef itemObject, int itemIndex, bool isEnabled, bool isExist)
    : MatrixCell(itemIndex, isEnabled, isExist), itemObject_(std::move(itemObject)) {}

// A null reference and a deleted record both count as no item; the other overrides read
// itemObject_ without this check.
bool RecordMatrixCell::hasItem() const { return itemObject_ && !itemObject_->isDeleted(); }

MatrixCell::ItemFacts RecordMatrixCell::itemFacts() const {
    return {itemObject_->stringValue(recordKeys::title), itemObject_->integerValue(recordKeys::playTime),
            itemObject_->boolValue(recordKeys::hasImage), static_cast<int>(itemObject_->integerValue(recordKeys::labelColorNo))};
}

QIcon RecordMatrixCell::itemImage() const {
    const QString thumbsPath = thumbsExtension_::getThumbsImagePath(itemObject_->stringValue(recordKeys::uniqueId));
    return thumbsExtension_::getThumbsImage(thumbsPath, isSound(itemFacts()));
}

std::optional<QIcon> RecordMatrixCell::itemImageIfReady() const {
    const QString thumbsPath = thumbsExtension_::getThumbsImagePath(itemObject_->stringValue(recordKeys::uniqueId));
    // The cache answers at once for an empty or resource path, else with the decoded icon, or
    // nullopt while it queues the decode.
    return ThumbnailDecodeCache::shared().icon(pictureFolderSupport::imageFileOrPlaceholder(thumbsPath, isSound(itemFacts())),
                                               pictureFit());
}

QSize RecordMatrixCell::placeholderSize() const {
    const QSize box = userDefaultsExtension_::defaultThumbsSize();
    const QSize picture(static_cast<int>(itemObject_->integerValue(recordKeys::imageWidth)),
                        static_cast<int>(itemObject_->integerValue(recordKeys::imageHeight)));
    // A missing or zero picture size falls back to the whole box, and a picture that already fits
    // is not enlarged.
    if (picture.isEmpty()) return box;
    if (picture.width() <= box.width() && picture.height() <= box.height()) return picture;
    // Rounded as the thumbnail's own shrinking rounds, so the picture lands where this stood.
    const QSizeF fitted = imageAttributeExtension_::setScaledImageSize(picture, QSizeF(box));
    // The max keeps a thin picture visible: a fitted 159.5 x 0.4 becomes 160 x 1.
    return {std::max(1, static_cast<int>(std::lround(fitted.width()))), std::max(1, static_cast<int>(std::lround(fitted.height())))};
}

}  // namespace cinebrook
