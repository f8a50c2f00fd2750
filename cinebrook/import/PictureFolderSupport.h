#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

namespace cinebrook {

class AlertPresenter;

// What the thumbnail and chapter stores share: folder checks, the alert they give when a folder
// is not usable, and removal that never follows a link out of the store.
namespace pictureFolderSupport {

// The picture file at the path when a regular file is there (a FIFO could block the reader),
// else the bundle placeholder "image_sound" or "image_noimage".
QString imageFileOrPlaceholder(const QString& path, bool isSound);

bool isExistingFolder(const QString& path);
// The store folder must exist already: it is made when the store opens, never here. False,
// after the alert "Application support folder is not available." when asked, when it does not.
bool storeFolderIsUsable(AlertPresenter* alerts);
// True when a folder is at the path or was made there (one level: the parent must exist).
bool ensureFolder(const QString& path);

// Posts "windowDialogDidOpened", then shows an alert of the kind "alert" with one button
// "Cancel". Nothing happens without a presenter.
void alert(AlertPresenter* alerts, const QString& message, const QString& informativeText = QString());
QString pleaseCheck(const QString& path);

// The image itself when it fits the box, else scaled to the fitted size.
QImage shrunkToFit(const QImage& image, QSizeF box);

// True when nothing is left at the path; a folder there is kept and answers false.
bool removeFileUnlessFolder(const QString& path);
// Removes the temporary files that a write cut short (a crash, a power cut) left in the
// folder: ".<identifier>.png.XXXXXX". Nothing else is touched.
void removeUnfinishedPictures(const QString& folder);
// True when nothing is left at the path; anything but a folder there is kept and answers
// false. A link is removed as a link: nothing outside the folder is touched.
bool removeFolderTree(const QString& path);

}  // namespace pictureFolderSupport
}  // namespace cinebrook
