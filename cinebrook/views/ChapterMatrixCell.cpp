/*
 * Adapts a chapter entry to MatrixCell: the title, play time and picture flag become the cell's
 * facts, and the picture is loaded by the item and chapter identifiers.
 */
#include "ChapterMatrixCell.h"

#include "ChapterExtension.h"

#include <QIcon>

namespace cinebrook {

ChapterMatrixCell::ChapterMatrixCell(std::optional<ChapterListEntry> itemObject, int itemIndex, bool isEnabled, bool isExist)
    : MatrixCell(itemIndex, isEnabled, isExist), itemObject_(std::move(itemObject)) {}

MatrixCell::ItemFacts ChapterMatrixCell::itemFacts() const {
    // Reads through itemObject_, so it expects a cell that holds an entry.
    return {itemObject_->title, itemObject_->playTime, itemObject_->hasImage, 0};
}

QIcon ChapterMatrixCell::itemImage() const {
    const QString path = chapterExtension_::getChapterImagePath(itemObject_->uniqueId, itemObject_->chapterId);
    return chapterExtension_::getChapterImage(path, isSound(itemFacts()));
}

}  // namespace cinebrook
