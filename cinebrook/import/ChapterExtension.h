#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

namespace platform::objectstore {
class ManagedObject;
}

namespace cinebrook {

class AlertPresenter;

// The chapter store: per library item a folder "chapters/<item identifier>" beside the store,
// holding one interlaced PNG per chapter named after its start second ("15.png"); and the
// item's chapter set, the start seconds joined by ":" in the order they were added, in the
// record's "chapterSet". Only identifiers of digits name folders and files (anything else gives
// the empty path), so a damaged record cannot lead a removal out of the store. Main thread only.
// Operations that may alert take the presenter to use; null means no alert.
namespace chapterExtension_ {

QString getChapterHomePath();                                                   // "" when the store folder path is ""
QString getChapterFolderPath(const QString& uniqueId);                          // "" for an empty or damaged identifier
QString getChapterImagePath(const QString& uniqueId, const QString& chapterId);  // "" likewise for either

// The picture when a regular file is at imagePath, else the placeholder "image_sound" (isSound)
// or "image_noimage"; read from its file when first drawn.
QIcon getChapterImage(const QString& imagePath, bool isSound);

// The store folder must exist already; "chapters" and the item's folder are made when missing.
// False, after an alert when asked, when any of them is unusable.
bool checkAndCreateChapterFolder(const QString& uniqueId, AlertPresenter* alerts);

// Writes the chapter's picture, shrunk into 100 x 100 (never enlarged), replacing an older one.
// A null image or an empty identifier alerts when asked; a failed write answers false silently.
bool createChapterImage(const QImage& image, const QString& uniqueId, const QString& chapterId, bool isCheckFolder,
                        AlertPresenter* alerts);

// True when no picture file remains; a folder at the path is left and answers false.
bool removeChapterImage(const QString& uniqueId, const QString& chapterId);
// True when no item folder remains; a file at the path is left and answers false.
bool removeChapterFolder(const QString& uniqueId);

// Adds the chapter identifier to the record's chapter set unless it is there already (the record
// is then untouched). Answers the number of ":"-separated pieces afterwards.
int updateChapterSet(const QString& chapterId, platform::objectstore::ManagedObject& record);
// Removes every piece equal to the chapter identifier; a set without it is left untouched.
// Answers the number of pieces afterwards: 0 means the item has no chapters left.
int removeChapterSet(const QString& chapterId, platform::objectstore::ManagedObject& record);
// The start seconds of a chapter set in ascending order; empty pieces are skipped.
QList<int> createChapterSets(const QString& chapterSet);

// Removes temporary files that a write cut short left behind; run once at start.
void removeUnfinishedChapterImages();

}  // namespace chapterExtension_
}  // namespace cinebrook
