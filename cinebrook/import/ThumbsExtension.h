#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

namespace platform::objectstore {
class ManagedObject;
}

namespace cinebrook {

class AlertPresenter;

// The thumbnail store: one interlaced PNG per library item, named after its identifier, in the
// folder "thumbs" of the store folder. A thumbnail exists exactly when its file does. Only
// identifiers of digits name files (anything else gives the empty path). Main thread only,
// but for writeThumbsImageFile: the paths and sizes come from the preferences.
// Operations that may alert take the presenter to use; null means no alert.
namespace thumbsExtension_ {

QString getThumbsFolderPath();                        // "" when the store folder path is ""
QString getThumbsImagePath(const QString& uniqueId);  // "" for an empty or damaged identifier

// The thumbnail file when a regular file is at thumbsPath, else the placeholder "image_sound"
// (isSound) or "image_noimage"; read from its file when first drawn.
QIcon getThumbsImage(const QString& thumbsPath, bool isSound);
// An item with a duration but no picture (a song): the sound placeholder stands for it.
bool isSoundRecord(const platform::objectstore::ManagedObject& record);

// The store folder must exist already (it is made when the store opens); "thumbs" is made
// inside it when missing. False, after an alert when asked, when either is unusable.
bool checkAndCreateThumbsFolder(AlertPresenter* alerts);

// Writes the item's thumbnail, shrunk into the box of "optThumbsSize" (never enlarged),
// replacing an older one. A null image or an empty identifier alerts when asked; a failed
// write answers false without a message.
bool createThumbsImage(const QImage& image, const QString& uniqueId, bool isCheckFolder, AlertPresenter* alerts);
// The write itself, with the path and box already resolved on the main thread: safe on any
// thread (the file appears complete or not at all). False for a null image or a failed write.
bool writeThumbsImageFile(const QImage& image, const QString& thumbsPath, QSize box);

// True when no thumbnail file remains; a folder standing at the path is left and answers false.
bool removeThumbsImage(const QString& uniqueId);

// Removes temporary files that a write cut short left behind; run once at start.
void removeUnfinishedThumbnails();

}  // namespace thumbsExtension_
}  // namespace cinebrook
